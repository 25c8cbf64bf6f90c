// Writes the script library's reference from the run-time's own library rows, so that the syntax browser
// and the help manual list exactly the functions a script can call:
//   syntax.tmp    "name(args):text" a function, "-- " a further line of its text (the browser's format);
//   library.html  the manual's page of the same rows.
#include "core/scriptlib.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Signature(const char* lib, const kvrt::TLibFun& f) {
    return (lib ? std::string(lib) + "." : std::string()) + f.name + "(" + f.args + ")";
}

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Html(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

void WriteSyntax(std::ostream& out) {
    for (const kvrt::TLibRows& table : kvrt::ScriptLibReference())
        for (size_t i = 0; i < table.count; ++i) {
            const std::vector<std::string> lines = Lines(table.rows[i].text);
            for (size_t k = 0; k < lines.size(); ++k)
                out << (k == 0 ? Signature(table.lib, table.rows[i]) + ":" : std::string("-- ")) << lines[k]
                    << '\n';
        }
}

void WriteHtml(std::ostream& out) {
    out << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\"><title>函数库</title>"
           "<link rel=\"stylesheet\" href=\"style.css\"></head>\n<body>\n<nav><a href=\"index.html\">目录</a>"
           "<a href=\"workbench.html\">调试工作台</a><a href=\"language.html\">脚本语言</a>"
           "<a href=\"library.html\">函数库</a><a href=\"tools.html\">工具</a></nav>\n<h1>函数库</h1>\n"
           "<p>轴、输入和输出从 1 开始编号；位置和速度使用用户单位（kvcfg.cfgmech 设定每单位脉冲数）。</p>\n";
    for (const kvrt::TLibRows& table : kvrt::ScriptLibReference()) {
        out << "<h2>" << (table.lib ? table.lib : "全局函数") << "</h2>\n<table>\n";
        for (size_t i = 0; i < table.count; ++i) {
            out << "<tr><td><code>" << Html(Signature(table.lib, table.rows[i])) << "</code></td><td>";
            const std::vector<std::string> lines = Lines(table.rows[i].text);
            for (size_t k = 0; k < lines.size(); ++k)
                out << (k ? "<br>" : "") << Html(lines[k]);
            out << "</td></tr>\n";
        }
        out << "</table>\n";
    }
    out << "</body></html>\n";
}

// Writes through a temporary file in the same folder, renamed only when every byte is written.
bool WriteFile(const std::string& path, const std::function<void(std::ostream&)>& body) {
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        body(out);
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s syntax.tmp library.html\n", argv[0]);
        return 2;
    }
    if (!WriteFile(argv[1], WriteSyntax) || !WriteFile(argv[2], WriteHtml)) {
        std::fprintf(stderr, "syntaxgen: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
