/*
 * Turns a static text control into a clickable link that opens an address. SubclassWindow attaches
 * the control, and PreSubclassWindow sets its font, size, cursor, tooltip, event filter and click
 * handler. From then on the filter feeds the hover state, and a click goes through OnLinkClicked
 * to OpenTarget, which talks to the CLinkDesktop. Hover and visited flags meet in CtlColor, and
 * Redraw carries the chosen colour to the control, so a changed flag shows only after a Redraw.
 */
#include "ui/link_label.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "platform/string_format.h"
#include "text_messages.h"
#include "ui/link_desktop.h"
#include "widgets/controls.h"
#include "widgets/modal_host.h"
#include "widgets/qt_text.h"
#include "widgets/win_styles.h"

// Routes the control's mouse and visibility events to its CLinkLabel.
class CLinkLabelFilter final : public QObject {
public:
    explicit CLinkLabelFilter(CLinkLabel& owner) : m_owner(owner) {}

    // Returns false in every case: the filter only observes, and the control still handles its
    // events itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_owner.m_pWidget.data())
            return false;
        switch (event->type()) {
            case QEvent::MouseMove:
                m_owner.OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            // Where the window system delivers no moves outside a grab (Wayland), leaving
            // ends the hover; hiding ends it too, so no hidden control keeps the mouse.
            case QEvent::Leave:
            case QEvent::Hide:
                if (m_owner.m_bHover)
                    m_owner.EndHover();
                break;
            default:
                break;
        }
        return false;
    }

private:
    CLinkLabel& m_owner;
};

// The hover colour is the palette's highlight as it stands at construction.
CLinkLabel::CLinkLabel()
    : m_crHover(QApplication::palette().color(QPalette::Active, QPalette::Highlight)) {}

// The control may outlive the link. Its click handler holds a pointer to this object and the
// filter a reference, so both are taken off here, and a mouse grab still held is given back.
CLinkLabel::~CLinkLabel() {
    if (CStaticText* control = GetControl()) {
        if (QWidget::mouseGrabber() == control)
            control->releaseMouse();
        control->removeEventFilter(m_pFilter.get());
        control->m_onClicked = nullptr;
        control->setToolTip(QString());
    }
}

// Takes only a CStaticText; null or another kind of widget gives false and changes nothing.
// Attaching the same control again succeeds without repeating the setup.
bool CLinkLabel::SubclassWindow(QWidget* control) {
    auto* label = dynamic_cast<CStaticText*>(control);
    if (!label)
        return false;
    if (m_pWidget == label)
        return true;
    m_pWidget = label;
    m_bHover = false;
    PreSubclassWindow();
    return true;
}

void CLinkLabel::PreSubclassWindow() {
    CStaticText* control = GetControl();
    control->SetStyle(control->Style() | SS_NOTIFY);
    // Target and text stand in for each other: with no target set the control's text is the
    // address, and a control without text shows the target.
    if (m_strTarget.empty())
        m_strTarget = control->GetText();
    if (control->GetText().empty())
        control->SetText(m_strTarget);
    // The font is settled before FitToText, which measures the text with m_font; an underline can
    // make the text taller.
    m_font = control->font();
    m_font.setUnderline(m_bUnderlined);
    control->setFont(m_font);
    FitToText();
    LoadHandCursor();
    if (m_hHandCursor)
        control->setCursor(*m_hHandCursor);
    control->setToolTip(ToQString(m_strTarget));

    // Moves arrive without a button held; the click (STN_CLICKED) comes back to the link.
    control->setMouseTracking(true);
    if (!m_pFilter)
        m_pFilter = std::make_unique<CLinkLabelFilter>(*this);
    control->installEventFilter(m_pFilter.get());
    control->m_onClicked = [this] { OnLinkClicked(); };
    Redraw(false);
}

void CLinkLabel::LoadHandCursor() {
    if (!m_hHandCursor)
        m_hHandCursor = QCursor(Qt::PointingHandCursor);
}

// Changes where the link leads and its tooltip; the text shown stays as it is, even when it came
// from the former target.
void CLinkLabel::SetTarget(const CString& target) {
    m_strTarget = target;
    if (CStaticText* control = GetControl()) {
        FitToText();
        control->setToolTip(ToQString(m_strTarget));
    }
}

// Before a control is attached only the flag is kept; PreSubclassWindow applies it later.
void CLinkLabel::SetUnderlined(bool bUnderlined) {
    m_bUnderlined = bUnderlined;
    if (m_pWidget) {
        RebuildFont();
        Redraw(false);
    }
}

// Needs an attached control; SetUnderlined checks for it before calling.
void CLinkLabel::RebuildFont() {
    QFont font = m_pWidget->font();
    font.setUnderline(m_bUnderlined);
    m_font = font;
    m_pWidget->setFont(m_font);
}

void CLinkLabel::MarkVisited(bool bVisited) {
    m_bVisited = bVisited;
    if (m_pWidget)
        Redraw(false);
}

void CLinkLabel::FitToText() {
    CStaticText* control = GetControl();
    if (!control || !m_bFitToText)
        return;
    // Example: a control at (10, 20) of 100 x 40 with text of 60 x 16. By default it becomes x 10
    // to 70, y 20 to 36. With SS_CENTER, shrink is 20 and x runs from 30 to 90; with
    // SS_CENTERIMAGE, shrink is 12 and y runs from 32 to 48. For text larger than the control the
    // shrink is negative and the control grows about its centre.
    const QRect rect = control->geometry();  // already in the parent's coordinates
    int left = rect.x();
    int top = rect.y();
    int right = left + rect.width();
    int bottom = top + rect.height();
    const QSize extent = TextExtent(m_font, control, control->text());
    const int textWidth = extent.width();
    const int textHeight = extent.height();
    const unsigned style = control->Style();
    if (style & SS_CENTERIMAGE) {
        const int shrink = (rect.height() - textHeight) / 2;
        top += shrink;
        bottom -= shrink;
    } else {
        bottom = top + textHeight;
    }
    if (style & SS_CENTER) {
        const int shrink = (rect.width() - textWidth) / 2;
        left += shrink;
        right -= shrink;
    } else if (style & SS_RIGHT) {
        // The right edge stays put, so right-aligned text does not move on screen.
        left = right - textWidth;
    } else {
        right = left + textWidth;
    }
    control->setGeometry(left, top, right - left, bottom - top);
}

// Hover goes before visited: a visited link still lights up under the pointer.
QColor CLinkLabel::CtlColor() const {
    if (m_bHover)
        return m_crHover;
    return m_bVisited ? m_crVisited : m_crNormal;
}

void CLinkLabel::Redraw(bool bNow) {
    QWidget* control = m_pWidget.data();
    if (!control)
        return;
    // The colour travels in the control's own palette, as the text colour WindowText. With bNow
    // the control is painted before this returns; otherwise the repaint waits for the event loop.
    QPalette colours = control->palette();
    colours.setColor(QPalette::WindowText, CtlColor());
    control->setPalette(colours);
    if (bNow)
        control->repaint();
    else
        control->update();
}

void CLinkLabel::OnMouseMove(const QPoint& point) {
    QWidget* control = m_pWidget.data();
    if (!control)
        return;
    // The first move starts the hover. While the grab lasts, moves outside the control arrive too,
    // with a point outside its rectangle, and the first of these ends the hover.
    if (!m_bHover) {
        m_bHover = true;
        Redraw(true);
        // Keep receiving moves after the pointer leaves, to notice that it left.
        control->grabMouse();
    } else if (!control->rect().contains(point)) {
        EndHover();
    }
}

void CLinkLabel::EndHover() {
    // Cleared first, so that a Leave or Hide reaching the filter from here on does not end the
    // hover a second time, and so that Redraw picks the normal or visited colour. The grab may be
    // gone already, since OnLinkClicked releases it before its message box.
    m_bHover = false;
    if (QWidget* control = m_pWidget.data(); control && QWidget::mouseGrabber() == control)
        control->releaseMouse();
    Redraw(true);
}

void CLinkLabel::OnLinkClicked() {
    const int result = OpenTarget(m_strTarget, SW_SHOW);
    // Follows the latest click: a failed opening also takes the visited mark from a link that
    // opened before.
    m_bVisited = result > 32;
    if (!m_bVisited) {
        Desktop().MessageBeep(MB_ICONEXCLAMATION);
        // The message box must get the mouse; leaving the link still ends the hover.
        if (QWidget* control = m_pWidget.data(); control && QWidget::mouseGrabber() == control)
            control->releaseMouse();
        ShowOpenError(result);
        Redraw(false);
    } else {
        MarkVisited(true);
    }
}

// Tries the desktop's handler first, then the command registered for HTML files. When no such
// command can be built, the caller gets the handler's own code, which tells more about the
// failure; once Exec is reached, its result counts.
int CLinkLabel::OpenTarget(const CString& address, int showCommand) {
    const int result = Desktop().ShellOpen(address, showCommand);
    if (static_cast<unsigned>(result) > 32)
        return result;
    CString command;
    if (ReadClassesRootDefault(".htm", command) != 0)
        return result;
    command += "\\shell\\open\\command";
    // If ".htm" gave "htmlfile", the key is now "htmlfile\shell\open\command". The same string is
    // key and result here, so a CLinkDesktop must finish with the key before it writes the value.
    if (ReadClassesRootDefault(command, command) != 0)
        return result;
    const CString commandLine = BuildOpenCommand(command, address);
    // Empty means the command would exceed kOpenCommandSize; nothing is started then.
    if (commandLine.empty())
        return result;
    return Desktop().Exec(commandLine, showCommand);
}

int CLinkLabel::ReadClassesRootDefault(const CString& subKey, CString& value) {
    return Desktop().ReadClassesRootDefault(subKey, value);
}

void CLinkLabel::ShowOpenError(int code) {
    AfxMessageBox(m_pWidget.data(), CString(msg::kLinkOpenFailed) + OpenErrorText(code),
                  MB_ICONEXCLAMATION);
}

// Looked up at each use, so a desktop put in m_pDesktop serves from the next call on.
CLinkDesktop& CLinkLabel::Desktop() const {
    return m_pDesktop ? *m_pDesktop : RealLinkDesktop();
}

QSize TextExtent(const QFont& font, const QWidget* device, const QString& text) {
    const QFontMetrics metrics(font, device);
    int height = metrics.height();
    // Fonts with a small descent put the underline below the line box; keep it inside. Qt
    // draws it centred half a pixel below the rounded-up underline position.
    if (font.underline()) {
        const QFontMetricsF exact(font, device);
        // With ascent 12, underline position 2.3 and line width 1 this gives 12 + 3 + 0.5 + 0.5 =
        // 16, so a line height of 15 is raised to 16. A font whose line box already holds the
        // underline keeps its height.
        const qreal underlineBottom =
            exact.ascent() + std::ceil(exact.underlinePos()) + 0.5 + exact.lineWidth() / 2;
        height = std::max(height, static_cast<int>(std::ceil(underlineBottom)));
    }
    return QSize(metrics.horizontalAdvance(text), height);
}

// Covers the failure codes named in link_desktop.h; another code, such as 4, is handed to the
// unknown-error text as a number.
CString OpenErrorText(int code) {
    switch (code) {
        case SE_ERR_OUTOFRESOURCES:
            return msg::kLinkErrorOutOfResources;
        case ERROR_FILE_NOT_FOUND:
            return msg::kLinkErrorFileNotFound;
        case ERROR_PATH_NOT_FOUND:
            return msg::kLinkErrorPathNotFound;
        case SE_ERR_ACCESSDENIED:
            return msg::kLinkErrorAccessDenied;
        case SE_ERR_OOM:
            return msg::kLinkErrorOutOfMemory;
        case ERROR_BAD_FORMAT:
            return msg::kLinkErrorBadFormat;
        case SE_ERR_SHARE:
            return msg::kLinkErrorShare;
        case SE_ERR_ASSOCINCOMPLETE:
            return msg::kLinkErrorAssocIncomplete;
        case SE_ERR_DDETIMEOUT:
            return msg::kLinkErrorDdeTimeout;
        case SE_ERR_DDEFAIL:
            return msg::kLinkErrorDdeFail;
        case SE_ERR_DDEBUSY:
            return msg::kLinkErrorDdeBusy;
        case SE_ERR_NOASSOC:
            return msg::kLinkErrorNoAssoc;
        case SE_ERR_DLLNOTFOUND:
            return msg::kLinkErrorDllNotFound;
        default:
            return FormatString(msg::kLinkErrorUnknown, code);
    }
}
