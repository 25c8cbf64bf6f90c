// The tools' command line: --help and --version, and one optional folder argument.
#pragma once
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <cstdio>

// -1 when the program goes on (*folder holds the argument, or stays empty); otherwise the exit status of a
// --help or --version answered, or of a command line that is wrong (said on standard error).
inline int ToolCommandLine(QCoreApplication& app, const char* name, const char* summary, const char* argName,
                           const char* argHelp, QString* folder) {
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION_TEXT));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(summary));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (*argName)
        parser.addPositionalArgument(QString::fromUtf8(argName), QString::fromUtf8(argHelp),
                                     QStringLiteral("[%1]").arg(QString::fromUtf8(argName)));
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", name, KV_VERSION_TEXT);
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() > (*argName ? 1 : 0)) {
        std::fprintf(stderr, "%s: unexpected argument %s\n", name, qPrintable(args.last()));
        return 2;
    }
    if (folder)
        *folder = args.isEmpty() ? QString() : args.first();
    return -1;
}

// --help and --version answered before the window's application object exists, so that they work without a
// display. -1 when neither was asked for.
inline int ToolEarlyCommandLine(int argc, char** argv, const char* name, const char* summary,
                                const char* argName, const char* argHelp) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        asked = asked || a == "-h" || a == "--help" || a == "-?" || a == "-v" || a == "--version";
    }
    if (!asked)
        return -1;
    QCoreApplication app(argc, argv);
    const int r = ToolCommandLine(app, name, summary, argName, argHelp, nullptr);
    return r < 0 ? 0 : r;
}
