#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <vector>

constexpr unsigned ILC_COLOR8 = 0x0008u;
constexpr unsigned ILC_MASK = 0x0001u;

// A list of equally sized images, addressed by index. Without ILC_MASK every image is drawn
// onto the background colour when it is added, as an image list without a mask does.
class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    bool Create(int cx, int cy, unsigned flags, int initial, int grow);
    // True once Create has succeeded and until DeleteImageList.
    bool GetSafeHandle() const { return m_bCreated; }
    void DeleteImageList();

    // Sets the background colour that images without a mask are drawn onto.
    void SetBkColor(const QColor& color) { m_crBack = color; }
    QColor GetBkColor() const { return m_crBack; }

    // Appends the icon (index -1) or replaces image `index`; the index of the image, or -1.
    int ReplaceIcon(int index, const QIcon& icon);
    int Add(const QIcon& icon) { return ReplaceIcon(-1, icon); }

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // The image at `index`; a null pixmap when there is none.
    QPixmap GetImage(int index) const;
    QSize GetImageSize() const { return QSize(m_cx, m_cy); }

private:
    bool m_bCreated = false;
    int m_cx = 0;
    int m_cy = 0;
    unsigned m_flags = 0;
    QColor m_crBack;
    std::vector<QPixmap> m_images;
};
