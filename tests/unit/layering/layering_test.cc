// SPDX-License-Identifier: GPL-3.0-or-later
// The layering of docs/architecture.md, checked against every include of the
// tree: the table "Layers" names each layer's folders and the layers it uses;
// a file may include headers of its own layer and of every layer reachable
// through "Uses". A layer whose "Uses" is "everything" (tests, benchmarks,
// tools) is not checked. The build enforces the same rule through each
// library's include root; this test also covers headers no library compiles
// on its own and reports every offence with its file and line at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using vx::test::TempDir;

namespace fs = std::filesystem;

struct Layer {
  std::vector<std::string> folders;  // "app/services/session/", "app/main.cc"
  std::vector<std::string> uses;     // folders of the layers it uses
  bool unchecked = false;            // "everything"
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> backticked(const std::string& cell) {
  std::vector<std::string> out;
  static const std::regex code("`([^`]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), code); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream in(row);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) out.push_back(cell);
  return out;
}

// The rows of the table under the "## Layers" heading: | Folders | Target | Uses |.
std::vector<Layer> readLayers(const std::string& markdown) {
  std::vector<Layer> layers;
  std::stringstream in(markdown);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## Layers";
      continue;
    }
    if (!inSection || line.rfind("|", 0) != 0 || line.find("---") != std::string::npos) continue;
    auto row = cells(line);
    if (row.size() < 3) continue;
    Layer layer;
    layer.folders = backticked(row[0]);
    if (layer.folders.empty()) continue;  // the heading row
    layer.unchecked = row[2].find("everything") != std::string::npos;
    layer.uses = backticked(row[2]);
    layers.push_back(layer);
  }
  return layers;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The layer a file of the tree belongs to: the row with the longest folder
// that starts its path; -1 when none does.
int layerOf(const std::vector<Layer>& layers, const std::string& path) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < layers.size(); ++i)
    for (const auto& folder : layers[i].folders)
      if (startsWith(path, folder) && folder.size() > bestLength) {
        best = static_cast<int>(i);
        bestLength = folder.size();
      }
  return best;
}

// Every folder a layer may include from: its own and, transitively, those of
// the layers it uses.
std::set<std::string> reachable(const std::vector<Layer>& layers, int start) {
  std::set<std::string> folders;
  std::set<int> seen;
  std::vector<int> todo{start};
  while (!todo.empty()) {
    int i = todo.back();
    todo.pop_back();
    if (i < 0 || !seen.insert(i).second) continue;
    for (const auto& folder : layers[i].folders) folders.insert(folder);
    for (const auto& used : layers[i].uses) todo.push_back(layerOf(layers, used));
  }
  return folders;
}

struct Findings {
  std::vector<std::string> offences;     // "server/x.cc:3 includes app/ui/y.h"
  std::vector<std::string> unplaced;     // source files no row covers
  std::vector<std::string> unknownUses;  // a "Uses" entry that is no layer's folder
};

Findings check(const fs::path& root, const std::vector<Layer>& layers) {
  Findings found;
  for (std::size_t i = 0; i < layers.size(); ++i)
    for (const auto& used : layers[i].uses)
      if (layerOf(layers, used) < 0) found.unknownUses.push_back(used);
  static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto name = it->path().filename().string();
    if (it->is_directory() && (startsWith(name, ".") || startsWith(name, "build"))) {
      it.disable_recursion_pending();
      continue;
    }
    const auto ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".h" && ext != ".cc" && ext != ".c")) continue;
    const auto path = fs::relative(it->path(), root).generic_string();
    int layer = layerOf(layers, path);
    if (layer < 0) {
      found.unplaced.push_back(path);
      continue;
    }
    if (layers[layer].unchecked) continue;
    const auto allowed = reachable(layers, layer);
    std::ifstream in(it->path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1];
      bool ok = std::any_of(allowed.begin(), allowed.end(),
                            [&](const std::string& folder) { return startsWith(target, folder); });
      if (!ok) found.offences.push_back(path + ":" + std::to_string(number) + " includes " + target);
    }
  }
  std::sort(found.offences.begin(), found.offences.end());
  std::sort(found.unplaced.begin(), found.unplaced.end());
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "  " + line + "\n";
  return out;
}

const char* kTable = R"(# Architecture

## Layers

| Folders | Target | Uses |
|---|---|---|
| `base/` | `vx_base` | |
| `protocol/` | `vx_protocol` | `base/` |
| `app/models/` | `vx_models` | `protocol/` |
| `app/theme/`, `app/ui/` | `vx_ui` | `app/models/` |
| `server/` | `vx_server_lib` | `protocol/` |
| `tests/` | tests | everything |

## Next
| `elsewhere/` | not a layer | |
)";

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(Layering, TheTableReadsEachLayersFoldersAndUses) {
  auto layers = readLayers(kTable);
  ASSERT_EQ(layers.size(), 6u);
  EXPECT_EQ(layers[3].folders, (std::vector<std::string>{"app/theme/", "app/ui/"}));
  EXPECT_EQ(layers[4].uses, (std::vector<std::string>{"protocol/"}));
  EXPECT_TRUE(layers[5].unchecked);
  EXPECT_TRUE(layers[0].uses.empty());
  // Transitive: the screens may reach base/ through the models and protocol/.
  EXPECT_EQ(reachable(layers, 3),
            (std::set<std::string>{"app/theme/", "app/ui/", "app/models/", "protocol/", "base/"}));
}

// A small tree with one include of each kind: allowed within a layer, upward,
// transitively upward, and the offences the build would also refuse.
TEST(Layering, OffencesAreReportedWithFileAndLine) {
  TempDir tree;
  const fs::path root = tree.path();
  write(root / "base/log.h", "#pragma once\n#include <string>\n");
  write(root / "protocol/ids.h", "#pragma once\n#include \"base/log.h\"\n");
  write(root / "app/ui/screen.cc", "#include \"app/theme/colors.h\"\n#include \"base/log.h\"\n");
  write(root / "app/theme/colors.h", "#include \"app/ui/screen.h\"\n");
  write(root / "server/hub.cc",
        "#include \"server/hub.h\"\n#include \"protocol/ids.h\"\n// planted:\n  #include \"app/ui/screen.h\"\n");
  write(root / "base/task.cc", "#include \"protocol/ids.h\"\n");
  write(root / "tests/any_test.cc", "#include \"app/ui/screen.h\"\n#include \"server/hub.h\"\n");
  write(root / "stray/thing.cc", "int x;\n");

  auto found = check(root, readLayers(kTable));
  EXPECT_EQ(found.offences, (std::vector<std::string>{"base/task.cc:1 includes protocol/ids.h",
                                                      "server/hub.cc:4 includes app/ui/screen.h"}));
  EXPECT_EQ(found.unplaced, (std::vector<std::string>{"stray/thing.cc"}));
  EXPECT_TRUE(found.unknownUses.empty());
}

TEST(Layering, AUseThatNamesNoLayerIsReported) {
  auto layers = readLayers("## Layers\n| Folders | Target | Uses |\n|---|---|---|\n| `a/` | `a` | `b/` |\n");
  TempDir tree;
  auto found = check(tree.path(), layers);
  EXPECT_EQ(found.unknownUses, (std::vector<std::string>{"b/"}));
}

// The real tree against the real table.
TEST(Layering, EveryIncludeOfTheTreeFollowsTheArchitecture) {
  const fs::path root = VX_SOURCE_DIR;
  auto layers = readLayers(readFile(root / "docs/architecture.md"));
  ASSERT_GE(layers.size(), 10u) << "docs/architecture.md has no \"## Layers\" table";
  auto found = check(root, layers);
  EXPECT_TRUE(found.offences.empty()) << "includes against the layering:\n" << joined(found.offences);
  EXPECT_TRUE(found.unplaced.empty()) << "source files no layer covers:\n" << joined(found.unplaced);
  EXPECT_TRUE(found.unknownUses.empty()) << "\"Uses\" entries that are no layer:\n" << joined(found.unknownUses);
}

}  // namespace
