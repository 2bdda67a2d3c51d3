#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cstring.h"
#include "widgets/dialog_template.h"
#include "widgets/dialog_units.h"

class QMenu;
class QWidget;
class CDialog;
class CListCtrl;
class CModalHost;

constexpr unsigned MF_STRING = 0x0000u;
constexpr unsigned MF_SEPARATOR = 0x0800u;

// The window's system menu. Linux window managers own the real one, so this one opens from
// a right click on the dialog's background and from Alt+Space; an item whose text carries a
// "&" mnemonic also answers Alt+<letter>. A chosen item reaches CDialog::OnSysCommand.
class CSystemMenu {
public:
    explicit CSystemMenu(CDialog& owner);
    ~CSystemMenu();
    bool AppendMenu(unsigned flags, unsigned id = 0, const CString& text = CString());
    QMenu* GetMenu() const { return m_pMenu.get(); }
    // Command ids of the string items, in menu order.
    std::vector<unsigned> GetItemIds() const;
    CString GetItemText(unsigned id) const;

private:
    CDialog& m_owner;
    std::unique_ptr<QMenu> m_pMenu;
};

// A dialog built from a template. Create() makes the window and its controls and runs
// OnInitDialog; DoModal() runs it modally (creating it first) and destroys the window when
// it ends. A dialog whose controls call back into its own members (text callbacks, handlers,
// bound controls) calls DestroyWindow() in its own destructor, so that the window goes
// before those members do; the base destructor only catches the rest. Enter sends the default
// command (the focused push button, else the default push button, else IDOK), Escape and the close
// box send IDCANCEL; IDOK and IDCANCEL end the dialog through OnOK / OnCancel.
class CDialog {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CDialog* pParent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    bool Create();
    int DoModal();
    void EndDialog(int result);
    // The modal loop itself, for modal hosts; returns the id given to EndDialog.
    int RunModalLoop();

    QDialog* GetWindow() const { return m_pWindow.get(); }
    CDialog* GetParent() const { return m_pParent; }
    const DialogTemplate& GetTemplate() const { return m_template; }
    const QFont& GetDialogFont() const;
    BaseUnits GetBaseUnits() const;
    // Pixel rectangle of a dialog-unit rectangle of this dialog.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const CString& text);
    CString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value, bool bSigned = true);
    // Binds the list-view control `id` to `list` (data exchange); the list lets go of the
    // control by itself when the window goes.
    void BindList(int id, CListCtrl& list);

    void SetIcon(const QIcon& icon, bool bBigIcon);
    bool IsIconic() const;
    // Null before Create.
    CSystemMenu* GetSystemMenu() const { return m_pSystemMenu.get(); }

    int MessageBox(const CString& text, const CString& caption, unsigned type);

    // Modal boxes, file dialogs and dialogs started from this one go through `host`
    // (inherited from the parent dialog when not set).
    void SetModalHost(CModalHost* host) { m_pHost = host; }
    CModalHost& GetModalHost() const;

    // Runs `handler` for the command `id` (a push button's click).
    void MapCommand(int id, std::function<void()> handler);

    // Entry points of the window, public so that the window and tests can send them.
    virtual bool OnCommand(int id);
    virtual void OnSysCommand(unsigned id, std::intptr_t param);

protected:
    // Destroys the window and its controls (nothing when there is none).
    void DestroyWindow();
    virtual void DoDataExchange() {}
    // Base: runs DoDataExchange. True puts the focus on the first control that takes it.
    virtual bool OnInitDialog();
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Makes the widget of one control; a dialog overrides it to supply its own control class.
    virtual QWidget* CreateControl(const ControlTemplate& control, const QRect& rect,
                                   QWidget* parent);

private:
    friend class CDialogWindow;
    int DefaultCommandId() const;

    DialogTemplate m_template;
    CDialog* m_pParent;
    CModalHost* m_pHost = nullptr;
    // The template's font and its base units, made at first use: measuring a font starts the
    // font system, which need not hold up the dialog's construction (a window's start file
    // is read meanwhile).
    void MakeFont() const;
    mutable std::optional<QFont> m_font;
    mutable BaseUnits m_base{};
    std::unique_ptr<QDialog> m_pWindow;
    std::unique_ptr<CSystemMenu> m_pSystemMenu;
    std::vector<std::pair<int, QWidget*>> m_controls;
    std::map<int, std::function<void()>> m_commands;
    int m_nResult = 0;
    bool m_bEnded = false;
};
