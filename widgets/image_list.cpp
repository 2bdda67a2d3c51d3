/*
 * Keeps icons as pixmaps rendered at one fixed size; Create must succeed before ReplaceIcon
 * accepts any, and calling it again empties the list.
 */
#include "widgets/image_list.h"

#include <QPainter>

bool CImageList::Create(int cx, int cy, unsigned flags, int initial, int /*grow*/) {
    if (cx <= 0 || cy <= 0)
        return false;
    m_cx = cx;
    m_cy = cy;
    m_flags = flags;
    m_images.clear();
    m_images.reserve(static_cast<size_t>(initial > 0 ? initial : 0));
    m_bCreated = true;
    return true;
}

void CImageList::DeleteImageList() {
    m_images.clear();
    m_bCreated = false;
}

int CImageList::ReplaceIcon(int index, const QIcon& icon) {
    if (!m_bCreated || icon.isNull())
        return -1;
    QPixmap image(m_cx, m_cy);
    // The colour is baked in here, so a later SetBkColor affects only images added or replaced
    // afterwards.
    const bool opaque = !(m_flags & ILC_MASK) && m_crBack.isValid();
    image.fill(opaque ? m_crBack : QColor(Qt::transparent));
    {
        // The inner scope ends the painter before the pixmap it draws on is moved into the list.
        QPainter painter(&image);
        icon.paint(&painter, QRect(0, 0, m_cx, m_cy));
    }
    if (index < 0) {
        m_images.push_back(std::move(image));
        return GetImageCount() - 1;
    }
    if (index >= GetImageCount())
        return -1;
    m_images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

QPixmap CImageList::GetImage(int index) const {
    if (index < 0 || index >= GetImageCount())
        return QPixmap();
    return m_images[static_cast<size_t>(index)];
}
