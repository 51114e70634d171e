/*
 * Builds the About dialog and the start-up splash from two shared helpers that make the product
 * icon and the styled title. TFmAbout is parented to the services' main window and reads its
 * version and legal text from TVersionInfo. It adds the support and web rows only when those
 * addresses are non-empty, and it sends link clicks through AppServices::OpenUrl rather than
 * letting the label open them. TFmSplash has no parent, a white background and a fixed size, and
 * it keeps its build label so BuildText can read it back.
 */
#include "app/about_dialog.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/version_info.h"

namespace quill::app {
namespace {

// Makes a bold blue title at the given point size. The white shadow has zero blur and a 2,2
// offset, so it draws a sharp white copy just behind the text. The shadow is created as a child of
// the title, and setGraphicsEffect hands it to the label.
QLabel* ProductTitle(QWidget* parent, int pointSize) {
    auto* title = new QLabel(QStringLiteral("Quillorbit"), parent);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(pointSize);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #1f3fbf;"));
    auto* shadow = new QGraphicsDropShadowEffect(title);
    shadow->setColor(Qt::white);
    shadow->setBlurRadius(0);
    shadow->setOffset(2, 2);
    title->setGraphicsEffect(shadow);
    return title;
}

// Renders the SVG resource at size by size pixels: 64 in the About box and 96 on the splash.
QLabel* Icon(QWidget* parent, int size) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(QIcon(QStringLiteral(":/quillorbit/quillorbit.svg")).pixmap(size, size));
    return icon;
}

}  // namespace

TFmAbout::TFmAbout(AppServices& services)
    : QDialog(&services.window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                      Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FmAbout"));
    setWindowTitle(QStringLiteral("About Quillorbit"));
    const TVersionInfo info;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Icon(this, 64));
    top->addWidget(ProductTitle(this, 24), 1);
    layout->addLayout(top);
    m_version = new QLabel(
        QStringLiteral("Version ") + info.FileVersion() + QLatin1Char('\n') + info.LegalCopyright(),
        this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(m_version);

    auto* links = new QGridLayout;
    // The lambdas below capture the services by pointer. Each connection uses the dialog as its
    // context, so it ends when the dialog is destroyed.
    AppServices* owner = &services;
    const QString email = TVersionInfo::SupportEmail();
    // With an empty address the row is skipped and m_support stays null, so supportLink() returns
    // null.
    if (!email.isEmpty()) {
        links->addWidget(new QLabel(QStringLiteral("Technical Support:"), this), 0, 0);
        // The address is HTML-escaped only for display. The click handler ignores the href and
        // builds its own mailto URL from the unescaped address.
        m_support = new QLabel(
            QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(email.toHtmlEscaped()), this);
        m_support->setObjectName(QStringLiteral("lblSupport"));
        m_support->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                           Qt::LinksAccessibleByKeyboard);
        connect(m_support, &QLabel::linkActivated, this,
                [owner, email] { owner->OpenUrl(QUrl(QStringLiteral("mailto:") + email)); });
        links->addWidget(m_support, 0, 1);
    }
    const QString web = TVersionInfo::WebSite();
    // The web row always goes in grid row 1, even when the support row was skipped.
    if (!web.isEmpty()) {
        links->addWidget(new QLabel(QStringLiteral("Web Site:"), this), 1, 0);
        m_web = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(web.toHtmlEscaped()), this);
        m_web->setObjectName(QStringLiteral("lblWebSite"));
        m_web->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // Opens the site's "/index.htm" page, not the bare address shown in the label.
        connect(m_web, &QLabel::linkActivated, this,
                [owner, web] { owner->OpenUrl(QUrl(web + QStringLiteral("/index.htm"))); });
        links->addWidget(m_web, 1, 1);
    }
    layout->addLayout(links);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Makes Enter accept the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFmSplash::TFmSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FmSplash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 16);
    auto* top = new QHBoxLayout;
    top->addWidget(Icon(this, 96));
    top->addWidget(ProductTitle(this, 32), 1);
    layout->addLayout(top);
    auto* sub = new QLabel(QStringLiteral("Web site traffic analyzer"), this);
    layout->addWidget(sub);
    layout->addStretch();
    // Reads the version from a temporary TVersionInfo, so the label reads "Build: " followed by
    // the file version.
    m_build = new QLabel(QStringLiteral("Build: ") + TVersionInfo().FileVersion(), this);
    m_build->setAlignment(Qt::AlignRight);
    layout->addWidget(m_build);
    // The splash is pinned at 460 by 260 whatever its contents ask for.
    setFixedSize(460, 260);
}

// Returns the label's whole text, including the "Build: " prefix.
QString TFmSplash::BuildText() const {
    return m_build->text();
}

}  // namespace quill::app
