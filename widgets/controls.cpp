/*
 * Creates Qt widgets from dialog template entries and makes them follow Win32 style bits.
 * CreateTemplateControl picks the widget by kind, tags it with its id, kind and style, applies the
 * focus and enabled state, and sets the text through SetControlText. SetControlText and
 * GetControlText choose the conversion by the widget's actual class, so a new text-bearing widget
 * needs a branch in both. Text turns into a QString on its way into Qt, where multi-line text also
 * changes between "\r\n" and "\n". CStaticText and CGroupBox keep the string they were given,
 * because a stripped "&" could not be recovered from the display.
 */
#include "widgets/controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "widgets/list_ctrl.h"
#include "widgets/qt_text.h"
#include "widgets/read_only_text_box.h"
#include "widgets/resources.h"

namespace {

// The low bits hold a number, not separate flags, so they are masked and compared; SS_CENTERIMAGE
// is a flag of its own and can join any of them.
Qt::Alignment StaticAlignment(unsigned style) {
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((style & 0x3u) == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    if ((style & 0x3u) == SS_RIGHT)
        horizontal = Qt::AlignRight;
    return horizontal | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop);
}

// Base is the role Qt paints a field's background with; giving it the Window colour makes the
// field blend into the dialog.
void MakeReadOnlyLook(QWidget* edit) {
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    edit->setPalette(colours);
}

QString EditText(const CString& text, bool multiLine) {
    QString value = ToQString(text);
    if (multiLine)
        value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return value;
}

}  // namespace

CString StripPrefix(const CString& text) {
    CString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte takes its trail byte along, which keeps the scan on character boundaries. In
        // 0xD6 0xD0 '&' 'A', copying 0xD6 alone would make 0xD0 look like a lead byte and carry
        // the '&' through as text. A lead byte at the very end is copied by itself.
        if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
        } else if (c == '&') {
            // A single "&" adds nothing, even at the end of the text; of a pair the second is
            // kept, so "&&&A" becomes "&A".
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

CStaticText::CStaticText(unsigned style, QWidget* parent) : QLabel(parent), m_style(style) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    SetStyle(style);
}

void CStaticText::SetStyle(unsigned style) {
    m_style = style;
    setAlignment(StaticAlignment(style));
    // Set again because SS_NOPREFIX may have changed, and with it the text to display.
    SetText(m_strText);
}

void CStaticText::SetText(const CString& text) {
    m_strText = text;
    setText(ToQString((m_style & SS_NOPREFIX) ? text : StripPrefix(text)));
}

void CStaticText::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label cancels the click, as with a button. Calling an empty
    // std::function would throw, hence the last test.
    if ((m_style & SS_NOTIFY) && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && m_onClicked)
        m_onClicked();
}

CGroupBox::CGroupBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CGroupBox::SetText(const CString& text) {
    m_strText = text;
    update();
}

void CGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QString title = ToQString(StripPrefix(m_strText));
    const int top = metrics.height() / 2;
    // The top line runs through the middle of the title's height, and the size leaves room for the
    // second pass, which is shifted by one pixel to give the etched look.
    const QRect frame(0, top, width() - 2, height() - top - 2);
    const int textLeft = metrics.averageCharWidth();
    const int textWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title) + 4;
    const QColor dark = palette().color(QPalette::Mid);
    const QColor light = palette().color(QPalette::Light);
    for (int pass = 0; pass < 2; ++pass) {
        painter.setPen(pass == 0 ? dark : light);
        const QRect r = frame.translated(pass, pass);
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        // The top edge is drawn in two pieces around the title. With textLeft 6 and a title 40
        // wide, the gap is 44: the pieces cover 0 to 5 and 50 onwards, and the text starts at 8.
        // Without a title the gap is 0 and the pieces meet.
        painter.drawLine(r.left(), r.top(), r.left() + textLeft - 1, r.top());
        painter.drawLine(r.left() + textLeft + textWidth, r.top(), r.right(), r.top());
    }
    if (!title.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(textLeft + 2, 0, textWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

CMultiLineEdit::CMultiLineEdit(unsigned style, QWidget* parent)
    : QPlainTextEdit(parent), m_style(style) {
    setLineWrapMode((style & ES_AUTOHSCROLL) || (style & WS_HSCROLL) ? QPlainTextEdit::NoWrap
                                                                     : QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void CMultiLineEdit::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // An ignored key event goes on to the parent widget, which lets the dialog act on Return.
    if (isReturn && !(m_style & ES_WANTRETURN)) {
        event->ignore();
        return;
    }
    // Nothing can be typed, yet the style claims the key, so it is swallowed here and does not
    // reach the dialog.
    if (isReturn && isReadOnly()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QWidget* CreateTemplateControl(const ControlTemplate& control, const QRect& rect, QWidget* parent) {
    // The shared steps after the switch dereference this pointer, so each kind's case must set it.
    QWidget* widget = nullptr;
    const unsigned style = control.style;
    switch (control.kind) {
        case ControlKind::Edit:
            if (style & ES_MULTILINE) {
                auto* edit = new CMultiLineEdit(style, parent);
                edit->setReadOnly(style & ES_READONLY);
                if (!(style & WS_BORDER))
                    edit->setFrameShape(QFrame::NoFrame);
                if (style & ES_READONLY)
                    MakeReadOnlyLook(edit);
                widget = edit;
            } else {
                auto* edit = new QLineEdit(parent);
                edit->setReadOnly(style & ES_READONLY);
                edit->setFrame(style & WS_BORDER);
                if (style & ES_NUMBER)
                    edit->setValidator(
                        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
                if (style & ES_READONLY)
                    MakeReadOnlyLook(edit);
                widget = edit;
            }
            break;
        case ControlKind::Static:
            widget = new CStaticText(style, parent);
            break;
        case ControlKind::Icon: {
            auto* label = new QLabel(parent);
            // For an icon the template text is a decimal resource id, which is also why
            // SetControlText is skipped for this kind below.
            const QIcon icon = LoadIconResource(std::atoi(control.text.c_str()));
            const int side = parent->style()->pixelMetric(QStyle::PM_LargeIconSize);
            if (!icon.isNull())
                label->setPixmap(icon.pixmap(side, side));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::GroupBox:
            widget = new CGroupBox(parent);
            break;
        case ControlKind::Button: {
            auto* button = new QPushButton(parent);
            // Qt makes push buttons in a dialog auto-default; turning that off leaves the choice
            // of default button to the template's style.
            button->setAutoDefault(false);
            button->setDefault((style & 0xFu) == BS_DEFPUSHBUTTON);
            widget = button;
            break;
        }
        case ControlKind::ListView:
            widget = new CReportView(style, parent);
            break;
    }
    widget->setProperty(kControlIdProperty, control.id);
    widget->setProperty(kControlKindProperty, static_cast<int>(control.kind));
    widget->setProperty(kControlStyleProperty, control.style);
    widget->setGeometry(rect);
    // Without WS_TABSTOP the control still takes the focus by a click, but Tab passes over it.
    if (control.kind == ControlKind::Edit || control.kind == ControlKind::Button ||
        control.kind == ControlKind::ListView)
        widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (control.kind != ControlKind::Icon)
        SetControlText(widget, control.text);
    return widget;
}

void SetControlText(QWidget* control, const CString& text) {
    // CStaticText and CGroupBox declare no Q_OBJECT, so qobject_cast could not tell them from
    // their Qt bases.
    if (auto* label = dynamic_cast<CStaticText*>(control)) {
        label->SetText(text);
    } else if (auto* group = dynamic_cast<CGroupBox*>(control)) {
        group->SetText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(EditText(text, false));
        // setText leaves the cursor at the end, which would scroll a long text out of view at its
        // start.
        line->setCursorPosition(0);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) {
        multi->setPlainText(EditText(text, true));
    } else if (auto* box = dynamic_cast<CReadOnlyTextBox*>(control)) {
        box->SetText(text);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->setText(ToQString(text));
    } else if (control) {
        control->setWindowTitle(ToQString(text));
    }
}

CString GetControlText(const QWidget* control) {
    if (auto* label = dynamic_cast<const CStaticText*>(control))
        return label->GetText();
    if (auto* group = dynamic_cast<const CGroupBox*>(control))
        return group->GetText();
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return FromQString(line->text());
    if (auto* multi = qobject_cast<const QPlainTextEdit*>(control)) {
        // Reverses EditText: "a\r\nb" comes back unchanged, while a lone "\n" comes back as
        // "\r\n".
        QString value = multi->toPlainText();
        value.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        return FromQString(value);
    }
    if (auto* box = dynamic_cast<const CReadOnlyTextBox*>(control))
        return box->GetText();
    if (auto* button = qobject_cast<const QPushButton*>(control))
        return FromQString(button->text());
    return control ? FromQString(control->windowTitle()) : CString();
}

int GetControlId(const QWidget* control) {
    // A null pointer and a widget without the property both give IDC_STATIC, the id that plain
    // labels carry too.
    const QVariant id = control ? control->property(kControlIdProperty) : QVariant();
    return id.isValid() ? id.toInt() : IDC_STATIC;
}
