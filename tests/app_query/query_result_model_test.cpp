// The Queries page's result model: the order a click on a heading asks for, at once for a
// small result and on a worker for a large one, with rows still arriving meanwhile.
#include <gtest/gtest.h>
#include <QItemSelectionModel>
#include <QTest>

#include "app/query/query_result_model.h"

namespace quill::app::test {
namespace {

constexpr int kLarge = static_cast<int>(QueryResultModel::kInlineSortRows) + 5000;

// Rows (n, n % 3, text of n) for n = from .. to - 1.
std::vector<query::Row> Rows(int from, int to) {
    std::vector<query::Row> rows;
    for (int n = from; n < to; ++n)
        rows.push_back({query::Cell::Int(n), query::Cell::Int(n % 3),
                        query::Cell::Text("row " + std::to_string(n))});
    return rows;
}

int64_t At(const QueryResultModel& model, int row) {
    return model.Row(row)[0].integer;
}

void WaitForSort(const QueryResultModel& model) {
    for (int i = 0; i < 2000 && model.Sorting(); ++i) QTest::qWait(5);
    ASSERT_FALSE(model.Sorting());
}

TEST(QueryResultModel, OrdersEqualKeysAsTheResultAndSmallResultsAtOnce) {
    QueryResultModel model({"N", "R", "T"});
    model.Append(Rows(0, 9));
    model.SetAllRead();
    model.sort(1, Qt::DescendingOrder);
    EXPECT_FALSE(model.Sorting());
    // n % 3 descending; within equal keys the result's order stays.
    const std::vector<int64_t> expected = {2, 5, 8, 1, 4, 7, 0, 3, 6};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(At(model, i), expected[size_t(i)]) << i;
    // Column -1 changes nothing.
    model.sort(-1, Qt::AscendingOrder);
    EXPECT_EQ(At(model, 0), 2);
}

TEST(QueryResultModel, ALargeResultIsOrderedOnAWorkerAndRowsArrivingMeanwhileJoinIt) {
    QueryResultModel model({"N", "R", "T"});
    model.Append(Rows(0, kLarge));
    std::vector<bool> sortingSignals;
    QObject::connect(&model, &QueryResultModel::sortingChanged,
                     [&](bool sorting) { sortingSignals.push_back(sorting); });
    model.sort(0, Qt::DescendingOrder);
    // Nothing changes until the worker's order is applied on this thread.
    EXPECT_TRUE(model.Sorting());
    EXPECT_EQ(At(model, 0), 0);
    // Rows read meanwhile wait; they are counted already.
    model.Append(Rows(kLarge, kLarge + 100));
    EXPECT_EQ(model.rowCount(), kLarge);
    EXPECT_EQ(model.RowsRead(), kLarge + 100);
    model.SetAllRead();
    WaitForSort(model);
    ASSERT_EQ(model.rowCount(), kLarge + 100);
    // The last row arrived during the sort, so it was sorted again with them.
    for (int i = 0; i < model.rowCount(); ++i)
        ASSERT_EQ(At(model, i), kLarge + 99 - i) << "row " << i;
    EXPECT_EQ(sortingSignals.front(), true);
    EXPECT_EQ(sortingSignals.back(), false);
    // Print and export read the rows in the grid's order.
    auto rows = model.ReadRows();
    query::Row row;
    ASSERT_TRUE(rows->Next(row));
    EXPECT_EQ(row[0].integer, kLarge + 99);
}

TEST(QueryResultModel, ANewClickDuringASortWinsAndTheSelectionFollowsItsRow) {
    QueryResultModel model({"N", "R", "T"});
    model.Append(Rows(0, kLarge));
    model.SetAllRead();
    QItemSelectionModel selection(&model);
    selection.setCurrentIndex(model.index(10, 0), QItemSelectionModel::ClearAndSelect);
    model.sort(0, Qt::DescendingOrder);
    model.sort(2, Qt::AscendingOrder);  // "row 0" < "row 1" < "row 10" < "row 100" ...
    WaitForSort(model);
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "row 0");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), "row 1");
    EXPECT_EQ(model.data(model.index(2, 2), Qt::DisplayRole).toString(), "row 10");
    EXPECT_EQ(At(model, selection.currentIndex().row()), 10);
}

TEST(QueryResultModel, RowsAreHandedOverForFreeingOnlyWhenNoSortReadsThem) {
    QueryResultModel model({"N", "R", "T"});
    model.Append(Rows(0, kLarge));
    model.sort(0, Qt::DescendingOrder);
    std::deque<query::Row> rows;
    EXPECT_FALSE(model.TakeRows(rows));
    EXPECT_TRUE(rows.empty());
    WaitForSort(model);
    ASSERT_TRUE(model.TakeRows(rows));
    EXPECT_EQ(rows.size(), size_t(kLarge));
    EXPECT_EQ(model.rowCount(), 0);
    query::Row row;
    EXPECT_FALSE(model.ReadRows()->Next(row));
}

TEST(QueryResultModel, DestroyedWhileSorting) {
    auto model = std::make_unique<QueryResultModel>(std::vector<std::string>{"N", "R", "T"});
    model->Append(Rows(0, kLarge * 4));
    model->sort(2, Qt::DescendingOrder);
    EXPECT_TRUE(model->Sorting());
    model.reset();  // stops the worker before the rows go
}

}  // namespace
}  // namespace quill::app::test
