/*
 * Lays out the Open Log and Close Log command buttons above a RawLogView of a RawLogModel that the
 * page owns. The status text is re-emitted after each Load and on each indexChanged, so the line
 * count climbs while the file is indexed.
 */
#include "app/rawlog/raw_log_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_services.h"
#include "app/commands.h"
#include "app/rawlog/raw_log_model.h"
#include "app/rawlog/raw_log_view.h"
#include "base/number_format.h"

namespace quill::app {

RawLogPage::RawLogPage(AppServices& services) : QWidget(&services.window()) {
    setObjectName(QStringLiteral("RawLogPage"));
    auto* v = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(services.MakeCommandButton(Command::OpenLog, this));
    buttons->addWidget(services.MakeCommandButton(Command::CloseLog, this));
    buttons->addStretch();
    v->addLayout(buttons);
    m_model = new RawLogModel(this);
    m_view = new RawLogView(m_model, this);
    m_view->setObjectName(QStringLiteral("RawLogMemo"));
    v->addWidget(m_view, 1);
    connect(m_model, &RawLogModel::indexChanged, this,
            [this] { emit statusChanged(StatusText()); });
}

bool RawLogPage::Load(const QString& fileName, QString* error) {
    const bool ok = m_model->Open(fileName, error);
    // The status is emitted even on failure. It then reflects the file still shown, because a
    // failed Open leaves the model as it was.
    emit statusChanged(StatusText());
    return ok;
}

void RawLogPage::Close() {
    m_model->Close();
}

QString RawLogPage::StatusText() const {
    if (!m_model->IsOpen()) return {};
    return QString::fromStdString(FormatCount(m_model->LineCount())) + QStringLiteral(" Lines");
}

}  // namespace quill::app
