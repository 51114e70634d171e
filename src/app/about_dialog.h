// TFmAbout: the About box (product name, icon, version, legal notice, support and web
// addresses as links). Escape closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace quill::app {

class AppServices;

class TFmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFmAbout(AppServices& services);
    QLabel* versionLabel() const { return m_version; }
    QLabel* supportLink() const { return m_support; }
    QLabel* webLink() const { return m_web; }

private:
    QLabel* m_version;
    QLabel* m_support = nullptr;
    QLabel* m_web = nullptr;
};

// TFmSplash: the borderless start-up picture with "Build:" and the file version.
class TFmSplash : public QWidget {
    Q_OBJECT
public:
    TFmSplash();
    QString BuildText() const;

private:
    QLabel* m_build;
};

}  // namespace quill::app
