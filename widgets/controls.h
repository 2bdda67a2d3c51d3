#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

#include "platform/cstring.h"
#include "widgets/dialog_template.h"

// Every control widget made from a template carries these properties, so that code and tests
// can find it by id and kind without going through the dialog.
inline constexpr char kControlIdProperty[] = "dlgId";
inline constexpr char kControlKindProperty[] = "dlgKind";
inline constexpr char kControlStyleProperty[] = "dlgStyle";

// Static text. Alignment from SS_CENTER / SS_RIGHT, vertical centring from SS_CENTERIMAGE,
// "&" prefixes removed unless SS_NOPREFIX; with SS_NOTIFY a click runs m_onClicked.
class CStaticText : public QLabel {
public:
    CStaticText(unsigned style, QWidget* parent);

    unsigned Style() const { return m_style; }
    void SetStyle(unsigned style);
    void SetText(const CString& text);
    const CString& GetText() const { return m_strText; }

    std::function<void()> m_onClicked;  // STN_CLICKED

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    unsigned m_style;
    CString m_strText;
};

// Group box: an etched frame with its title on the top edge. It takes no input.
class CGroupBox final : public QWidget {
public:
    explicit CGroupBox(QWidget* parent);
    void SetText(const CString& text);
    const CString& GetText() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CString m_strText;
};

// Multi-line edit; with ES_WANTRETURN it keeps the Return key instead of passing it to the
// dialog's default button.
class CMultiLineEdit final : public QPlainTextEdit {
public:
    CMultiLineEdit(unsigned style, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    unsigned m_style;
};

// Builds the widget for one control of a template, at `rect` (pixels), with its text.
QWidget* CreateTemplateControl(const ControlTemplate& control, const QRect& rect, QWidget* parent);

// Text of a control as the program holds it (code page 936); multi-line edits use "\r\n".
void SetControlText(QWidget* control, const CString& text);
CString GetControlText(const QWidget* control);

// Id of a control made from a template, or IDC_STATIC.
int GetControlId(const QWidget* control);

// Removes "&" mnemonic prefixes: "&&" stays as one "&".
CString StripPrefix(const CString& text);
