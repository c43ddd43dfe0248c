#include "tools/kxhost/edge_csv.h"

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <system_error>

#include "host/run/host_error.h"

namespace kx::tool {

EdgeCsvWriter::EdgeCsvWriter(const std::string& path) : path_(path), file_(path) {
    file_ << std::fixed << std::setprecision(9) << "sample,edge,host_beat,phase_error\n";
    check();
}

void EdgeCsvWriter::write(const host::GridEdge& edge) {
    file_ << edge.sample << ',' << (edge.rising ? "rising" : "falling") << ',' << edge.hostBeat
          << ',';
    if (edge.correction) {
        file_ << edge.error;
    }
    file_ << '\n';
    check();
}

void EdgeCsvWriter::close() {
    if (file_.is_open()) {
        file_.close();
        check();
    }
}

void EdgeCsvWriter::check() {
    if (!file_) {
        const int error = errno;
        throw host::HostError(
            path_ + ": cannot write" +
            (error != 0 ? std::string(": ") + std::generic_category().message(error) : ""));
    }
}

}  // namespace kx::tool
