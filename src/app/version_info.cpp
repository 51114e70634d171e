/*
 * Fills TVersionInfo's fields from compile-time macros, each falling back to a fixed default when
 * the build defines none. Both constructors end in FillFromBuild. The named-file constructor first
 * checks that the file is the running executable and throws quill::Error otherwise, so a
 * successful object always holds the running program's data.
 */
#include "app/version_info.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "base/status.h"

#ifndef QUILL_APP_VERSION
#define QUILL_APP_VERSION "0.0.0"
#endif
#ifndef QUILL_APP_REVISION
#define QUILL_APP_REVISION "unknown"
#endif
#ifndef QUILL_SUPPORT_EMAIL
#define QUILL_SUPPORT_EMAIL ""
#endif
#ifndef QUILL_WEB_SITE
#define QUILL_WEB_SITE ""
#endif

namespace quill::app {

TVersionInfo::TVersionInfo() {
    FillFromBuild();
}

TVersionInfo::TVersionInfo(const QString& fileName) {
    const QFileInfo asked(fileName);
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // Comparing canonical paths lets a relative or symlinked name for the running executable pass.
    // Any other existing file is refused, as is a missing one.
    if (!asked.exists() || asked.canonicalFilePath() != self.canonicalFilePath())
        throw Error(
            Status::NotFound("Cannot retrieve Version Information for " + fileName.toStdString()));
    FillFromBuild();
}

void TVersionInfo::FillFromBuild() {
    m_productName = QStringLiteral("Quillorbit");
    m_internalName = QStringLiteral("quillorbit");
    m_fileDescription = QStringLiteral("Quillorbit web site traffic analyzer");
    // Adjacent string literals join at compile time, so with the default macros this reads "0.0.0
    // (unknown)".
    m_fileVersion = QStringLiteral(QUILL_APP_VERSION " (" QUILL_APP_REVISION ")");
    m_productVersion = QStringLiteral(QUILL_APP_VERSION);
    m_companyName = QString();
    m_legalCopyright = QStringLiteral("Copyright \u00a9 the Quillorbit developers.");
}

QString TVersionInfo::SupportEmail() {
    return QStringLiteral(QUILL_SUPPORT_EMAIL);
}
QString TVersionInfo::WebSite() {
    return QStringLiteral(QUILL_WEB_SITE);
}

}  // namespace quill::app
