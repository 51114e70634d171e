// Status and Result<T>: how module functions report ordinary failures.
// The message is for logs and developers; callers choose the text a user sees.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quill {

enum class StatusCode {
    kOk = 0,
    kNotFound,         // a file, table, row or site that is not there
    kInvalidArgument,  // bad input from a user, a file or a caller
    kAlreadyExists,    // a duplicate name
    kIoError,          // the disk or a file failed
    kDatabase,         // SQLite reported an error
    kNetwork,          // a peer could not be reached or answered badly
    kTimeout,
    kCancelled,  // the user cancelled
    kUnsupported,
    kInternal,
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(StatusCode code, std::string message) : m_code(code), m_message(std::move(message)) {}

    static Status Ok() { return {}; }
    static Status NotFound(std::string m) { return {StatusCode::kNotFound, std::move(m)}; }
    static Status Invalid(std::string m) { return {StatusCode::kInvalidArgument, std::move(m)}; }
    static Status Exists(std::string m) { return {StatusCode::kAlreadyExists, std::move(m)}; }
    static Status Io(std::string m) { return {StatusCode::kIoError, std::move(m)}; }
    static Status Database(std::string m) { return {StatusCode::kDatabase, std::move(m)}; }
    static Status Network(std::string m) { return {StatusCode::kNetwork, std::move(m)}; }
    static Status Timeout(std::string m) { return {StatusCode::kTimeout, std::move(m)}; }
    static Status Cancelled(std::string m = "Cancelled") {
        return {StatusCode::kCancelled, std::move(m)};
    }
    static Status Unsupported(std::string m) { return {StatusCode::kUnsupported, std::move(m)}; }
    static Status Internal(std::string m) { return {StatusCode::kInternal, std::move(m)}; }

    bool ok() const { return m_code == StatusCode::kOk; }
    explicit operator bool() const { return ok(); }
    StatusCode code() const { return m_code; }
    const std::string& message() const { return m_message; }
    std::string ToString() const;

private:
    StatusCode m_code = StatusCode::kOk;
    std::string m_message;
};

// The one exception type of the project. Thrown where a Status cannot travel
// (constructors, deep SQLite helpers); carries the same Status.
class Error : public std::runtime_error {
public:
    explicit Error(Status status)
        : std::runtime_error(status.message()), m_status(std::move(status)) {}
    const Status& status() const { return m_status; }

private:
    Status m_status;
};

// Runs `fn` and turns a quill::Error it throws into the Status the error carries: the edge
// where a module's internal exceptions become its public answer. `fn` returns void (the
// answer is then a Status), a Status or a Result<T> (the answer has that type).
template <typename Fn>
auto CatchToStatus(Fn&& fn);

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status status) : m_status(std::move(status)) {
        if (m_status.ok()) m_status = Status::Internal("Result built from an OK status");
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return m_status; }

    T& value() & { return Checked(); }
    const T& value() const& { return const_cast<Result*>(this)->Checked(); }
    T&& value() && { return std::move(Checked()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T value_or(T fallback) const { return ok() ? *m_value : std::move(fallback); }

private:
    T& Checked() {
        if (!m_value) throw Error(m_status);
        return *m_value;
    }
    std::optional<T> m_value;
    Status m_status;
};

template <typename Fn>
auto CatchToStatus(Fn&& fn) {
    using Answer = std::invoke_result_t<Fn&>;
    if constexpr (std::is_void_v<Answer>) {
        try {
            fn();
            return Status::Ok();
        } catch (const Error& e) {
            return e.status();
        }
    } else {
        try {
            return Answer(fn());
        } catch (const Error& e) {
            return Answer(e.status());
        }
    }
}

}  // namespace quill

#define QUILL_RETURN_IF_ERROR(expr)                  \
    do {                                             \
        ::quill::Status quillStatus_ = (expr);       \
        if (!quillStatus_.ok()) return quillStatus_; \
    } while (0)

// QUILL_ASSIGN_OR_RETURN(lhs, expr): evaluates `expr` (a Result<T>); on failure returns its
// Status from the enclosing function, else moves the value into `lhs`, which may declare a
// variable: QUILL_ASSIGN_OR_RETURN(auto rows, ReadRows(db));
#define QUILL_ASSIGN_OR_RETURN(lhs, expr) \
    QUILL_ASSIGN_OR_RETURN_IMPL(QUILL_STATUS_CONCAT(quillResult_, __LINE__), lhs, expr)
#define QUILL_ASSIGN_OR_RETURN_IMPL(result, lhs, expr) \
    auto result = (expr);                              \
    if (!result.ok()) return result.status();          \
    lhs = std::move(result).value()
#define QUILL_STATUS_CONCAT_INNER(a, b) a##b
#define QUILL_STATUS_CONCAT(a, b) QUILL_STATUS_CONCAT_INNER(a, b)

// The error model, one rule for the whole program:
// - Ordinary failures (bad input, a missing file, a peer that does not answer, SQLite
//   errors) cross every function boundary between modules as a Status or Result<T>. Both
//   are [[nodiscard]]: a caller that means to ignore one writes `(void)` and says why.
// - Exceptions (quill::Error, carrying a Status) stay inside a module: store's SQLite helpers
//   for the program's own statements (Database::MustPrepare, Statement::Step/Run) and
//   Result::value() on a failed Result throw them, and so may a module's internal steps (a
//   failed batch commit deep in a loop). The module catches them at its public function
//   (CatchToStatus) and returns the Status they carry, its code from SQLite's result code
//   (store::SqliteStatus): a caller tells kinds apart by code, never by the message's text.
// - Two ways through, written in the headers that have them:
//   - Row streams read row by row in tight loops: query::RowSource::Next and
//     logview::LogPager (its rows and its statement) throw, as Statement::Step does, since a
//     Status per row would be noise. Whoever drains a stream catches at its own public
//     function (the exports, Save Grid and the log reader return a Status).
//   - A callback that a caller hands in (a macro prompter such as query::ValuePrompter, an
//     event handler) may throw to abandon the work, and the same caller catches it.
// - Programmer mistakes (a broken invariant, not a failure the user can cause) use
//   QUILL_CHECK (base/check.h).
// - No empty catch: a catch turns the exception into a Status, or says why it may drop it.
