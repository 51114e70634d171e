// make_sounds: synthesizes the three sound cues of the installation (alert.wav, gotit.wav,
// error.wav) as short 16-bit PCM mono WAV files.
//
//   make_sounds DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 22050;

// One note of a cue: a pitch, a length and a timbre. Notes follow each other; a note of
// frequency 0 is a pause.
struct Note {
    double frequency;  // Hz
    double seconds;
    double brightness;  // share of odd overtones: 0 a pure tone, towards 1 a buzz
};

// Each note has a short attack and an exponential decay, so cues sound like a struck bell
// rather than a switched tone and never click at their edges.
void AddNote(std::vector<double>& samples, const Note& note) {
    const int count = static_cast<int>(note.seconds * kSampleRate);
    const double attack = 0.008 * kSampleRate;
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double envelope = std::min(1.0, i / attack) * std::exp(-4.0 * t / note.seconds);
        double release = std::min(1.0, (count - i) / attack);
        double w = 2 * std::numbers::pi * note.frequency * t;
        double wave = std::sin(w) + note.brightness * (std::sin(3 * w) / 3 + std::sin(5 * w) / 5);
        samples.push_back(note.frequency > 0 ? envelope * release * wave : 0.0);
    }
}

void Put16(std::ofstream& out, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xffff));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

bool WriteWave(const fs::path& path, const std::vector<Note>& notes) {
    std::vector<double> samples;
    for (const Note& n : notes) AddNote(samples, n);
    double peak = 0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    const double scale = peak > 0 ? 0.7 * 32767 / peak : 0;

    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    Put32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    Put32(out, 16);  // size of the format chunk
    Put16(out, 1);   // PCM
    Put16(out, 1);   // mono
    Put32(out, kSampleRate);
    Put32(out, kSampleRate * 2);  // bytes per second
    Put16(out, 2);                // bytes per frame
    Put16(out, 16);               // bits per sample
    out.write("data", 4);
    Put32(out, dataBytes);
    for (double s : samples)
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * scale))));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds DIR\n");
        return 2;
    }
    fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);

    struct Cue {
        const char* file;
        std::vector<Note> notes;
    };
    const Cue cues[] = {
        // Warnings and questions: a falling two-note chime.
        {"alert.wav", {{880.0, 0.16, 0.15}, {659.3, 0.30, 0.15}}},
        // Success: a quick rising fifth.
        {"gotit.wav", {{523.3, 0.09, 0.05}, {784.0, 0.22, 0.05}}},
        // Errors: two low, buzzing pulses.
        {"error.wav", {{196.0, 0.14, 0.9}, {0.0, 0.05, 0.0}, {185.0, 0.24, 0.9}}},
    };
    for (const Cue& cue : cues) {
        if (!WriteWave(dir / cue.file, cue.notes)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", (dir / cue.file).c_str());
            return 1;
        }
    }
    return 0;
}
