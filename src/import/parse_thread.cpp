/*
 * Runs a thread that pulls lines from the LineReader, parses each into a ParsedLine and hands them
 * to the consumer in fixed batches through two queues under one mutex: m_free holds batches the
 * parser may fill, m_full those ready for NextBatch(). A batch stays with the consumer as
 * m_current until its next call puts it back in m_free, so only kBatches batches ever circulate
 * and the parser waits when all are queued or held. The thread ends after a batch marked last, on
 * Stop(), or on an exception, which it signals by queuing a null batch with m_error set.
 */
#include "import/parse_thread.h"

#include <pthread.h>

#include "import/classify.h"

namespace quill::import {

namespace {

// Each batch owns this many preallocated ParsedLine slots; Run() fills one until the reader ends
// or the slots run out.
constexpr size_t kBatchLines = 1024;
// Lines parsed ahead of the writer. The writer pauses now and then (a date's stored keys are
// read the first time the date is met): with four batches the parser soon waited too, and a
// re-import of a million lines took a fifth longer than with sixteen (about 10 MB).
constexpr size_t kBatches = 16;

// The host rules for names: only the country table is asked.
class CountryLookup : public HostLookup {
public:
    explicit CountryLookup(const std::unordered_map<std::string, std::string>* countries)
        : m_countries(countries) {}
    std::optional<std::string> CachedHostName(const std::string&) override { return {}; }
    // Lower-cases the ASCII letters of the suffix into the reused m_key before looking it up, so
    // "DE" and "de" find the same entry; no table or no entry gives an empty name.
    std::string CountryName(const std::string& suffix) override {
        if (!m_countries) return {};
        m_key.assign(suffix);
        for (char& c : m_key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto it = m_countries->find(m_key);
        return it == m_countries->end() ? std::string() : it->second;
    }

private:
    const std::unordered_map<std::string, std::string>* m_countries;
    std::string m_key;
};

}  // namespace

// All batches are created and put in m_free before the thread starts, so Run() never allocates a
// batch and the pool stays at kBatches.
ParseThread::ParseThread(LineReader& reader, LineParser& parser, ParseOptions options)
    : m_reader(reader), m_parser(parser), m_options(std::move(options)) {
    for (size_t i = 0; i < kBatches; ++i) {
        m_batches.push_back(std::make_unique<Batch>());
        m_batches.back()->lines.resize(kBatchLines);
        m_free.push_back(m_batches.back().get());
    }
    // The thread starts last, once every member it reads is set up.
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "quill-parse");
        Run();
    });
}

ParseThread::~ParseThread() {
    Stop();
}

// m_stop is set under the lock before notifying, so a thread waiting for a free batch sees it; a
// thread in the middle of a batch finishes that batch first. A second call only sets the flag
// again, since the thread is no longer joinable.
void ParseThread::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

Status ParseThread::readError() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Every field the consumer branches on is reset first because slots are reused across batches.
// Overlong and incomplete lines are dropped before parsing, and only a hit for a kept server host
// gets its shifted date and time and its host handled.
void ParseThread::ParseOne(std::string_view line, ParsedLine& out) {
    out.reason.clear();
    out.otherHost = false;
    out.classified = false;
    if (m_reader.overlong()) {
        out.kind = LineKind::Dropped;
        out.reason = "line longer than " + std::to_string(LineReader::kMaxLine) + " bytes";
        return;
    }
    if (m_reader.incomplete()) {
        // Its fields may be cut anywhere: a shorter file name, a missing byte count.
        out.kind = LineKind::Dropped;
        out.reason = "incomplete last line: the compressed data ends early, after byte " +
                     std::to_string(m_reader.cutShortAt().value_or(0));
        return;
    }
    out.kind = m_parser.Parse(line, out.hit, out.reason);
    if (out.kind != LineKind::Hit) return;
    if (m_parser.HasServerHost() &&
        !HostFilterKeeps(m_options.filterOnHostname, out.hit.serverHost, m_options.httpAddress)) {
        out.otherHost = true;
        return;
    }
    // The date and time are shifted by timeAdjustment hours before they become stored text.
    const DateTime moment = AdjustTime({out.hit.date, out.hit.time}, m_options.timeAdjustment);
    out.date = moment.date.ToString();
    out.time = moment.time.ToString();
    const std::string& host = out.hit.host;
    const bool dotlessAddresses = m_parser.DotlessNumbersAreAddresses();
    // Classified here when the host is not an address, or when it has no dot, passes
    // IsDottedAddress and the parser does not take dotless numbers as addresses; otherwise it
    // stays an address for the storing thread, with only its country label looked up.
    if (!IsIpAddress(host) ||
        (!dotlessAddresses && host.find('.') == std::string::npos && IsDottedAddress(host))) {
        // Nothing to ask the DNS cache: classified here.
        CountryLookup countries(m_options.countries);
        out.host = ClassifyHost(host, countries, m_options.dontDoUnresolved, dotlessAddresses);
        out.classified = true;
        // Cleared because the slot may still hold the label of an earlier line.
        out.addressDomain.clear();
    } else {
        out.addressDomain = AddressDomain(host);
    }
}

// A direct-mapped cache of 32768 slots indexed by the low bits of the text's hash: a hit returns
// the cached domain, and a miss overwrites the slot, so two addresses sharing a slot evict each
// other. The returned reference holds until that slot is next overwritten; ParseOne copies it at
// once.
const std::string& ParseThread::AddressDomain(const std::string& address) {
    static const std::string kNone;
    if (!m_options.countryDatabase) return kNone;
    constexpr size_t kSlots = size_t{1} << 15;
    // The table is allocated on first use, so an import without a country database never allocates
    // it.
    if (m_addressSlots.empty()) m_addressSlots.resize(kSlots);
    AddressSlot& slot = m_addressSlots[std::hash<std::string>{}(address) & (kSlots - 1)];
    if (slot.address != address) {
        slot.address = address;
        slot.domain = m_options.countryDatabase->DomainOf(address);
    }
    return slot.domain;
}

// Each pass takes a free batch, fills it and queues it on m_full. The reader's error is taken only
// when Next() reports the end, and it is published under the same lock as the last batch, so
// readError() is set by the time NextBatch() sees that batch.
void ParseThread::Run() {
    Status error;
    try {
        for (bool end = false; !end;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_free.empty(); });
                // Stopping abandons the file without queuing a last batch.
                if (m_stop) return;
                batch = m_free.front();
                m_free.pop_front();
            }
            batch->size = 0;
            std::string_view line;
            while (batch->size < kBatchLines) {
                if (!m_reader.Next(line)) {
                    end = true;
                    error = m_reader.error();
                    break;
                }
                ParseOne(line, batch->lines[batch->size++]);
            }
            // A last batch may hold no lines when the file ends exactly at a batch boundary;
            // NextBatch() passes over empty batches.
            batch->last = end;
            {
                std::lock_guard lock(m_mutex);
                m_full.push_back(batch);
                if (end) m_error = error;
            }
            m_changed.notify_all();
        }
    } catch (const std::exception& e) {
        // Out of memory or the like: the file ends here, with the reason.
        std::lock_guard lock(m_mutex);
        m_error = Status::Internal(std::string("reading stopped: ") + e.what());
        m_full.push_back(nullptr);  // tells Next() that no more lines come
    }
    m_changed.notify_all();
}

// Returns the previous batch to m_free before waiting for the next, which is why a span lasts only
// until the next call. With 2500 lines the calls give 1024, 1024 and 452 lines, and the fourth
// call finds that third batch marked last and returns empty. After the end, m_done makes later
// calls return empty without locking.
std::span<const ParsedLine> ParseThread::NextBatch() {
    if (m_done) return {};
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_current) {
            const bool last = m_current->last;
            m_free.push_back(m_current);
            m_current = nullptr;
            m_changed.notify_all();
            if (last) {
                m_done = true;
                return {};
            }
        }
        m_changed.wait(lock, [&] { return !m_full.empty(); });
        m_current = m_full.front();
        m_full.pop_front();
        if (!m_current) {  // the thread failed
            m_done = true;
            return {};
        }
        if (m_current->size > 0) return {m_current->lines.data(), m_current->size};
    }
}

}  // namespace quill::import
