// What `kxhost render` of the clock is measured against: the least a program can do to write
// the same WAV file with libsndfile at the same block size, three channels of 32-bit float
// (WAVE_FORMAT_EXTENSIBLE), each block filled by a trivial loop and written at once.
//
//   trivial_wav_loop FILE SECONDS BLOCK [RATE]
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: trivial_wav_loop FILE SECONDS BLOCK [RATE]\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const long block = std::atol(argv[3]);
    const int rate = argc > 4 ? std::atoi(argv[4]) : 44100;
    if (!(seconds > 0.0) || block < 1 || rate < 1) {
        std::fprintf(stderr, "trivial_wav_loop: SECONDS, BLOCK and RATE must be above 0\n");
        return 2;
    }
    SF_INFO format{};
    format.samplerate = rate;
    format.channels = 3;
    format.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    SNDFILE* wav = sf_open(argv[1], SFM_WRITE, &format);
    if (wav == nullptr) {
        std::fprintf(stderr, "trivial_wav_loop: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const auto length = static_cast<long long>(seconds * rate);
    std::vector<float> frames(static_cast<std::size_t>(block) * 3);
    for (long long done = 0; done < length; done += block) {
        const long long count = length - done < block ? length - done : block;
        for (long long i = 0; i < count; ++i) {
            // A pulse train, a tempo and a run flag, as the clock's three outputs.
            frames[static_cast<std::size_t>(i) * 3] = ((done + i) / 1470) % 2 == 0 ? 0.5f : 0.0f;
            frames[static_cast<std::size_t>(i) * 3 + 1] = 12.0f;
            frames[static_cast<std::size_t>(i) * 3 + 2] = 1.0f;
        }
        if (sf_writef_float(wav, frames.data(), count) != count) {
            std::fprintf(stderr, "trivial_wav_loop: %s: %s\n", argv[1], sf_strerror(wav));
            return 1;
        }
    }
    return sf_close(wav) == 0 ? 0 : 1;
}
