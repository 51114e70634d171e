// TVersionInfo: the version data of the program, taken from the build (the CMake project
// version and the git revision) rather than from a Windows version resource.
#pragma once

#include <QString>

namespace quill::app {

class TVersionInfo {
public:
    // The running program.
    TVersionInfo();
    // A named file: only the running program carries version data; any other file raises
    // quill::Error "Cannot retrieve Version Information for <file>".
    explicit TVersionInfo(const QString& fileName);

    QString CompanyName() const { return m_companyName; }
    QString FileDescription() const { return m_fileDescription; }
    QString FileVersion() const { return m_fileVersion; }
    QString InternalName() const { return m_internalName; }
    QString LegalCopyright() const { return m_legalCopyright; }
    QString ProductName() const { return m_productName; }
    QString ProductVersion() const { return m_productVersion; }
    // Build settings shown in the About box; empty when the build names none.
    static QString SupportEmail();
    static QString WebSite();

private:
    void FillFromBuild();
    QString m_companyName;
    QString m_fileDescription;
    QString m_fileVersion;
    QString m_internalName;
    QString m_legalCopyright;
    QString m_productName;
    QString m_productVersion;
};

}  // namespace quill::app
