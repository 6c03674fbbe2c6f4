/*
 * Loads test vectors from the fixture folder: a tab-separated table gives each vector's name and
 * password, and two sibling files named after it give the plain and encrypted contents. The table
 * is read afresh on every call, with no shared state.
 */
#pragma once
// The known-answer vectors made by the openssl command line (tests/fixtures/files/make_vectors.sh).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace files_test {

struct Vector {
  std::string name;
  std::string password;
  std::string plain;
  std::string encrypted;  // the exact bytes of the file
};

inline std::string KatFolder() { return std::string(KEYRUSH_TEST_FIXTURES) + "/files/kat"; }

inline std::string ReadFixture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<Vector> LoadVectors() {
  std::vector<Vector> out;
  std::istringstream table(ReadFixture(KatFolder() + "/vectors.tsv"));
  std::string line;
  while (std::getline(table, line)) {
    auto tab = line.find('\t');
    // A line without a tab, such as an empty one, is skipped.
    if (tab == std::string::npos) continue;
    Vector v{line.substr(0, tab), line.substr(tab + 1), "", ""};
    v.plain = ReadFixture(KatFolder() + "/" + v.name + ".plain");
    v.encrypted = ReadFixture(KatFolder() + "/" + v.name + ".b64");
    out.push_back(std::move(v));
  }
  return out;
}

inline Vector FindVector(const std::string& name) {
  for (auto& v : LoadVectors())
    if (v.name == name) return v;
  // An unknown name yields a Vector with four empty strings, not a failure.
  return {};
}

}  // namespace files_test
