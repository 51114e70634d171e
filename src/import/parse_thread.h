// Reads and parses the lines of one file on a thread of its own, ahead of the thread that
// classifies and stores them: the two overlap, so an import costs about the slower of the
// two instead of their sum. Lines come out in file order, in batches handed over under one
// lock each.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/status.h"
#include "import/classify.h"
#include "import/line_parsers.h"
#include "import/line_reader.h"
#include "store/country_database.h"

namespace quill::import {

struct ParsedLine {
    LineKind kind = LineKind::NotAHit;
    bool otherHost = false;  // a hit for another server host (the host-name filter)
    RawHit hit;
    std::string date, time;  // stored form, after the site's time shift
    std::string reason;      // Dropped: why
    // A visitor written as a name is classified here (it needs no DNS cache); an address is
    // left to the storing thread, which owns the connection.
    bool classified = false;
    HostClass host;
    // An address visitor's label from the country-by-address database ("" when unknown).
    std::string addressDomain;
};

struct ParseOptions {
    bool filterOnHostname = false;
    std::string httpAddress;
    int timeAdjustment = 0;  // hours
    bool dontDoUnresolved = true;
    // COUNTRY_NAME by lower-case top-level label; read by the thread, unchanged meanwhile.
    const std::unordered_map<std::string, std::string>* countries = nullptr;
    // Countries by address; null when the setting is off or the file could not be opened.
    const store::CountryDatabase* countryDatabase = nullptr;
};

class ParseThread {
public:
    // `reader` is open at the first line; reader and parser are used only by the thread
    // until Stop() returns.
    ParseThread(LineReader& reader, LineParser& parser, ParseOptions options);
    ~ParseThread();
    ParseThread(const ParseThread&) = delete;
    ParseThread& operator=(const ParseThread&) = delete;

    // The next lines, in file order; empty at the end of the file or after a read error.
    // Valid until the next call.
    std::span<const ParsedLine> NextBatch();
    // Ends the thread (at once when the file is not read through) and joins it.
    void Stop();
    // Set when reading ended on an error; valid after NextBatch() came back empty or Stop().
    Status readError() const;

private:
    struct Batch {
        std::vector<ParsedLine> lines;
        size_t size = 0;
        bool last = false;  // the end of the file follows this batch
    };

    void Run();
    void ParseOne(std::string_view line, ParsedLine& out);
    const std::string& AddressDomain(const std::string& address);

    LineReader& m_reader;
    LineParser& m_parser;
    const ParseOptions m_options;
    // The database's recent answers, one slot per hash of the address text: a flat table
    // costs one look per line where a map of every address met costs several misses.
    // An empty slot is the right answer for an empty text: the database knows no address "".
    struct AddressSlot {
        std::string address, domain;
    };
    std::vector<AddressSlot> m_addressSlots;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch*> m_full, m_free;
    bool m_stop = false;
    Status m_error;

    std::vector<std::unique_ptr<Batch>> m_batches;
    Batch* m_current = nullptr;  // the consumer's batch
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace quill::import
