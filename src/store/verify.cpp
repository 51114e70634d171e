#include "store/verify.h"

#include "store/schema.h"

namespace quill::store {

VerifyResult VerifyRepair(Workspace& ws, Progress& progress) {
    VerifyResult result;
    size_t count = 0;
    const Table* tables = AllTables(count);
    for (size_t i = 0; i < count; ++i) {
        const TableInfo& info = Info(tables[i]);
        if (info.perSite && !ws.HasActiveSite()) continue;
        progress.SetCaption(std::string("Verifying ") + info.displayName + "...");
        progress.SetPercent(static_cast<int>(i * 100 / count));
        const fs::path dir = info.perSite ? ws.active().dataDir : ws.DataDir();
        Status s = CloseTable(ws.db(), tables[i]);
        if (s.ok()) s = RepairTable(tables[i], dir);
        Status reopened = OpenOrUpgradeTable(ws.db(), tables[i], dir);
        if (s.ok()) s = reopened;
        result.checked.push_back(info.displayName);
        if (!s.ok()) {
            result.errors.push_back(std::string(info.displayName) + ": " + s.message());
            progress.Log(result.errors.back());
        }
    }
    progress.SetPercent(100);
    return result;
}

}  // namespace quill::store
