#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPointer>
#include <QSize>
#include <memory>
#include <optional>

#include "platform/cstring.h"
#include "widgets/controls.h"

class QPoint;
class QWidget;
class CLinkLabelFilter;
class CLinkDesktop;

// A static text that behaves like a web link: link colours, underlined font, hand cursor,
// the address as tooltip; it sizes itself to its text and opens its address when clicked.
// It subclasses a dialog's static-text control (SubclassWindow, the data exchange step);
// all setters work before and after that.
class CLinkLabel {
public:
    CLinkLabel();
    virtual ~CLinkLabel();
    CLinkLabel(const CLinkLabel&) = delete;
    CLinkLabel& operator=(const CLinkLabel&) = delete;

    // Attaches to the static-text control `control` (a CStaticText) and runs
    // PreSubclassWindow. False when it is not one.
    bool SubclassWindow(QWidget* control);
    // The control, null before subclassing and once the dialog's window is gone.
    CStaticText* GetControl() const { return dynamic_cast<CStaticText*>(m_pWidget.data()); }

    void SetTarget(const CString& target);
    void SetUnderlined(bool bUnderlined);
    void MarkVisited(bool bVisited);
    void FitToText();

    // Result code: greater than 32 means success.
    int OpenTarget(const CString& address, int showCommand);
    // 0 and the default value of the file-type class key `subKey`, else an error code.
    int ReadClassesRootDefault(const CString& subKey, CString& value);
    void ShowOpenError(int code);

    // The colour of the text for the current hover and visited state.
    QColor CtlColor() const;
    void OnMouseMove(const QPoint& point);
    void OnLinkClicked();

    // Test seam: the desktop that opens addresses and beeps (the real one when unset).
    void SetDesktop(CLinkDesktop* desktop) { m_pDesktop = desktop; }

    QColor m_crNormal{0, 0, 238};
    QColor m_crVisited{85, 26, 139};
    QColor m_crHover;  // the palette's highlight colour
    bool m_bHover = false;
    bool m_bVisited = false;
    bool m_bUnderlined = true;
    bool m_bFitToText = true;
    CString m_strTarget;
    QFont m_font;
    std::optional<QCursor> m_hHandCursor;

protected:
    virtual void PreSubclassWindow();

private:
    friend class CLinkLabelFilter;
    void LoadHandCursor();
    void RebuildFont();
    // Repaints in the colour of the current state; at once when `bNow`.
    void Redraw(bool bNow);
    // Leaves the hover state: releases the mouse and repaints.
    void EndHover();
    CLinkDesktop& Desktop() const;

    // Held as a plain widget: events still arrive while its destructor runs.
    QPointer<QWidget> m_pWidget;
    std::unique_ptr<CLinkLabelFilter> m_pFilter;
    CLinkDesktop* m_pDesktop = nullptr;
};

// Width and height of `text` drawn in `font` on `device`, the underline included.
QSize TextExtent(const QFont& font, const QWidget* device, const QString& text);

// The text of the failure message for an open result code.
CString OpenErrorText(int code);
