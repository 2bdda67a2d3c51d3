#pragma once

#include "ui/link_label.h"
#include "ui/resource.h"
#include "widgets/dialog.h"

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_ABOUT_LINK = 1031;

// Dialog template 100.
DialogTemplate AboutTemplate();

// The program's name and version and a link to the project's web page. The link handles
// its own clicks.
class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CDialog* pParent = nullptr);
    ~CAboutDlg() override;

    CLinkLabel m_link;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
};
