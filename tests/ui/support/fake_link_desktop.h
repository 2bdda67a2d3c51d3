/*
 * A test double for CLinkDesktop: a test fills in results and registry entries beforehand and
 * reads the recorded calls afterwards.
 */
#pragma once

#include <map>
#include <vector>

#include "platform/cstring.h"
#include "ui/link_desktop.h"

// Answers the link's desktop calls from tables and records them; opens nothing.
class CFakeLinkDesktop final : public CLinkDesktop {
public:
    int ShellOpen(const CString& address, int /*showCommand*/) override {
        m_shellOpened.push_back(address);
        return m_nShellResult;
    }
    // A key that is not in the table leaves value untouched and gives ERROR_FILE_NOT_FOUND; 0
    // means found. Lookups are not recorded, unlike the other calls.
    int ReadClassesRootDefault(const CString& subKey, CString& value) override {
        const auto found = m_registry.find(subKey);
        if (found == m_registry.end())
            return ERROR_FILE_NOT_FOUND;
        value = found->second;
        return 0;
    }
    int Exec(const CString& commandLine, int /*showCommand*/) override {
        m_executed.push_back(commandLine);
        return m_nExecResult;
    }
    void MessageBeep(unsigned type) override { m_beeps.push_back(type); }

    int m_nShellResult = kOpenStarted;
    int m_nExecResult = kOpenStarted;
    std::map<CString, CString> m_registry;
    std::vector<CString> m_shellOpened;
    std::vector<CString> m_executed;
    std::vector<unsigned> m_beeps;
};
