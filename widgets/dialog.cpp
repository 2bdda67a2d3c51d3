/*
 * Turns a dialog template into a live Qt window and funnels button clicks, keys, the close box and
 * system menu items into OnCommand and OnSysCommand. Create builds the window, its system menu and
 * its controls, then runs OnInitDialog; DoModal calls it when there is no window yet, hands the
 * loop to a modal host and destroys the window afterwards. EndDialog leaves its outcome in
 * m_nResult and m_bEnded, which DoModal and RunModalLoop check before they start a loop. Entries
 * in m_controls are usable only between Create and DestroyWindow.
 */
#include "widgets/dialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "text_messages.h"
#include "widgets/controls.h"
#include "widgets/list_ctrl.h"
#include "widgets/modal_host.h"
#include "widgets/qt_text.h"

// The Qt window of a CDialog: turns keys, the close box and the background's context menu
// into the dialog's commands.
class CDialogWindow final : public QDialog {
public:
    CDialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags)
        : QDialog(parent, flags), m_owner(owner) {}

    // True only while EndDialog is inside done(), so that a close event arriving then is passed to
    // QDialog instead of becoming another SC_CLOSE.
    bool m_bEnding = false;
    CDialog& Owner() const { return m_owner; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Keypad Enter arrives with KeypadModifier set; masking it lets that key count as
        // unmodified.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
            m_owner.OnCommand(IDCANCEL);
            return;
        }
        if (modifiers == Qt::NoModifier &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // A focused button takes Return ahead of the default one. click() emits the signal
            // that Create connected, so the id reaches OnCommand as with the mouse.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                button->click();
            } else {
                m_owner.OnCommand(m_owner.DefaultCommandId());
            }
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (m_bEnding) {
            QDialog::closeEvent(event);
            return;
        }
        // The window stays open here. SC_CLOSE becomes IDCANCEL, so the command's handler decides
        // whether the dialog ends.
        event->ignore();
        m_owner.OnSysCommand(SC_CLOSE, 0);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (CSystemMenu* menu = m_owner.GetSystemMenu())
            menu->GetMenu()->popup(event->globalPos());
    }

private:
    CDialog& m_owner;
};

CSystemMenu::CSystemMenu(CDialog& owner) : m_owner(owner), m_pMenu(std::make_unique<QMenu>()) {}

CSystemMenu::~CSystemMenu() = default;

bool CSystemMenu::AppendMenu(unsigned flags, unsigned id, const CString& text) {
    if (flags & MF_SEPARATOR) {
        m_pMenu->addSeparator();
        return true;
    }
    QAction* action = m_pMenu->addAction(ToQString(text));
    action->setData(id);
    QObject::connect(action, &QAction::triggered, [this, id] { m_owner.OnSysCommand(id, 0); });
    const QString label = action->text();
    const qsizetype amp = label.indexOf(QLatin1Char('&'));
    // Only the first "&" counts: "&Close" gives Alt+C, while a leading "&&" or an "&" at the very
    // end gives no shortcut.
    if (amp >= 0 && amp + 1 < label.size() && label[amp + 1] != QLatin1Char('&') &&
        m_owner.GetWindow()) {
        // The window owns the shortcut, so the key works while the menu is closed.
        auto* shortcut = new QShortcut(
            QKeySequence(QStringLiteral("Alt+") + label[amp + 1].toUpper()), m_owner.GetWindow());
        QObject::connect(shortcut, &QShortcut::activated,
                         [this, id] { m_owner.OnSysCommand(id, 0); });
    }
    return true;
}

std::vector<unsigned> CSystemMenu::GetItemIds() const {
    std::vector<unsigned> ids;
    for (const QAction* action : m_pMenu->actions())
        if (!action->isSeparator())
            ids.push_back(action->data().toUInt());
    return ids;
}

// The text comes back with its "&" marks; an unknown id gives an empty string.
CString CSystemMenu::GetItemText(unsigned id) const {
    for (const QAction* action : m_pMenu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return FromQString(action->text());
    return CString();
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CDialog* pParent)
    : m_template(dialogTemplate), m_pParent(pParent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

// Font and base units are built together on first use, so m_base means nothing until this has run.
// The units are measured before the font is moved into m_font.
void CDialog::MakeFont() const {
    if (m_font)
        return;
    QFont font = MakeDialogFont(m_template.fontFace, m_template.fontPoints);
    m_base = GetDialogBaseUnits(font);
    m_font = std::move(font);
}

const QFont& CDialog::GetDialogFont() const {
    MakeFont();
    return *m_font;
}

BaseUnits CDialog::GetBaseUnits() const {
    MakeFont();
    return m_base;
}

QRect CDialog::MapDialogRect(int x, int y, int cx, int cy) const {
    return ::MapDialogRect(GetBaseUnits(), x, y, cx, cy);
}

bool CDialog::Create() {
    if (m_pWindow)
        return true;
    const unsigned style = m_template.style;
    // A parent whose window does not exist counts as no parent, since there is nothing to attach
    // the new window to.
    const bool topLevel = !m_pParent || !m_pParent->GetWindow();
    Qt::WindowFlags flags =
        (topLevel && (m_template.exStyle & WS_EX_APPWINDOW)) ? Qt::Window : Qt::Dialog;
    // Switches off Qt's default decorations, so that each one below depends on its style bit.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION spans two bits, one of them shared with WS_BORDER, so the whole mask is compared.
    if ((style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    m_pWindow =
        std::make_unique<CDialogWindow>(*this, topLevel ? nullptr : m_pParent->GetWindow(), flags);
    // Stored from a CDialog pointer, so a reader must cast the void pointer back to exactly that
    // type.
    m_pWindow->setProperty("qfDialog", QVariant::fromValue(static_cast<void*>(this)));
    m_pWindow->setFont(GetDialogFont());
    m_pWindow->setWindowTitle(ToQString(m_template.caption));
    const QRect client = MapDialogRect(0, 0, m_template.cx, m_template.cy);
    if (style & WS_THICKFRAME)
        m_pWindow->resize(client.size());
    else
        m_pWindow->setFixedSize(client.size());
    // Reset before OnInitDialog, which may itself call EndDialog, and so that a dialog can be
    // created again after an earlier run.
    m_bEnded = false;
    m_nResult = 0;

    // Made after the window, which AppendMenu needs for its shortcuts, and before OnInitDialog,
    // which can then append items.
    m_pSystemMenu = std::make_unique<CSystemMenu>(*this);
    if (style & WS_MINIMIZEBOX)
        m_pSystemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, msg::kSysMenuMinimize);
    m_pSystemMenu->AppendMenu(MF_STRING, SC_CLOSE, msg::kSysMenuClose);
    auto* systemKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), m_pWindow.get());
    QObject::connect(systemKey, &QShortcut::activated, [this] {
        m_pSystemMenu->GetMenu()->popup(m_pWindow->mapToGlobal(QPoint(0, 0)));
    });

    for (const ControlTemplate& control : m_template.controls) {
        const QRect rect = MapDialogRect(control.x, control.y, control.cx, control.cy);
        QWidget* widget = CreateControl(control, rect, m_pWindow.get());
        if (!widget)
            continue;
        // Keeps a right click in a list from reaching the window's handler and opening the system
        // menu over it.
        if (control.kind == ControlKind::ListView)
            widget->setContextMenuPolicy(Qt::PreventContextMenu);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int id = control.id;
            QObject::connect(button, &QPushButton::clicked, [this, id] { OnCommand(id); });
        }
        if (auto* label = dynamic_cast<CStaticText*>(widget); label && control.id != IDC_STATIC) {
            const int id = control.id;
            // A handler that CreateControl has already set is kept.
            if (!label->m_onClicked)
                label->m_onClicked = [this, id] { OnCommand(id); };
        }
        m_controls.emplace_back(control.id, widget);
    }
    // Frames stay behind the controls they hold.
    for (auto& [id, widget] : m_controls)
        if (dynamic_cast<CGroupBox*>(widget))
            widget->lower();

    // False from OnInitDialog leaves the focus as it set it; otherwise the first enabled control
    // in template order that accepts Tab gets it.
    if (OnInitDialog()) {
        for (auto& [id, widget] : m_controls) {
            if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    return true;
}

QWidget* CDialog::CreateControl(const ControlTemplate& control, const QRect& rect,
                                QWidget* parent) {
    return CreateTemplateControl(control, rect, parent);
}

bool CDialog::OnInitDialog() {
    DoDataExchange();
    return true;
}

int CDialog::DoModal() {
    if (!m_pWindow && !Create())
        return -1;
    // A dialog ended during OnInitDialog returns its result without entering a loop.
    const int result = m_bEnded ? m_nResult : GetModalHost().RunModal(*this);
    DestroyWindow();
    return result;
}

int CDialog::RunModalLoop() {
    if (!m_pWindow)
        return -1;
    if (m_bEnded)
        return m_nResult;
    m_pWindow->exec();
    return m_nResult;
}

// The result is stored before done(), which lets exec() return. Without a window it is merely
// recorded, and a later Create clears it.
void CDialog::EndDialog(int result) {
    m_nResult = result;
    m_bEnded = true;
    if (auto* window = static_cast<CDialogWindow*>(m_pWindow.get())) {
        window->m_bEnding = true;
        window->done(result);
        window->m_bEnding = false;
    }
}

// The menu goes before the window its shortcuts belong to. Repeated calls do nothing, so the
// destructor may follow DoModal.
void CDialog::DestroyWindow() {
    m_controls.clear();
    m_pSystemMenu.reset();
    m_pWindow.reset();
}

// With duplicate ids, the first control in template order is returned.
QWidget* CDialog::GetDlgItem(int id) const {
    for (const auto& [controlId, widget] : m_controls)
        if (controlId == id)
            return widget;
    return nullptr;
}

void CDialog::SetDlgItemText(int id, const CString& text) {
    if (QWidget* control = GetDlgItem(id))
        SetControlText(control, text);
}

CString CDialog::GetDlgItemText(int id) const {
    return GetControlText(GetDlgItem(id));
}

// For -1 the text is "-1" when signed and "4294967295" when not.
void CDialog::SetDlgItemInt(int id, int value, bool bSigned) {
    SetDlgItemText(id,
                   bSigned ? std::to_string(value) : std::to_string(static_cast<unsigned>(value)));
}

void CDialog::BindList(int id, CListCtrl& list) {
    // The list is attached to null when the id is absent or names a control that is not a report
    // view.
    list.Attach(dynamic_cast<CReportView*>(GetDlgItem(id)));
}

void CDialog::SetIcon(const QIcon& icon, bool /*bBigIcon*/) {
    if (m_pWindow)
        m_pWindow->setWindowIcon(icon);
}

bool CDialog::IsIconic() const {
    return m_pWindow && m_pWindow->isMinimized();
}

int CDialog::MessageBox(const CString& text, const CString& caption, unsigned type) {
    return GetModalHost().MessageBox(m_pWindow.get(), text, caption, type);
}

// The nearest host wins: this dialog's own, then one found up the parent chain, so a host set on a
// root dialog serves those opened from it.
CModalHost& CDialog::GetModalHost() const {
    if (m_pHost)
        return *m_pHost;
    if (m_pParent)
        return m_pParent->GetModalHost();
    // Like a dialog without an explicit parent, fall back on the window the user works in,
    // unless that is this dialog or one opened from it: that one would ask us back.
    const auto opensFromHere = [this](const CDialog* dialog) {
        for (; dialog; dialog = dialog->m_pParent)
            if (dialog == this)
                return true;
        return false;
    };
    for (QWidget* window : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (auto* owner = dynamic_cast<CDialogWindow*>(window);
            owner && !opensFromHere(&owner->Owner()))
            return owner->Owner().GetModalHost();
    }
    return RealModalHost();
}

void CDialog::MapCommand(int id, std::function<void()> handler) {
    m_commands[id] = std::move(handler);
}

bool CDialog::OnCommand(int id) {
    // Mapped handlers come first, so mapping IDCANCEL also catches Escape and the close box. An
    // empty handler falls through to the defaults.
    if (auto found = m_commands.find(id); found != m_commands.end() && found->second) {
        found->second();
        return true;
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::OnSysCommand(unsigned id, std::intptr_t /*param*/) {
    // The low four bits of a system command are reserved by Windows: 0xF063 is masked to 0xF060,
    // SC_CLOSE.
    switch (id & 0xFFF0u) {
        case SC_CLOSE:
            OnCommand(IDCANCEL);
            break;
        case SC_MINIMIZE:
            if (m_pWindow)
                m_pWindow->showMinimized();
            break;
        default:
            break;
    }
}

int CDialog::DefaultCommandId() const {
    // The low four style bits hold the button type: 0x50010001 gives 1, BS_DEFPUSHBUTTON. Other
    // bits must not affect the match.
    for (const ControlTemplate& control : m_template.controls)
        if (control.kind == ControlKind::Button && (control.style & 0xFu) == BS_DEFPUSHBUTTON)
            return control.id;
    return IDOK;
}
