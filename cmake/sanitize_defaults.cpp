// Default options for the test programs of a sanitizer build, linked into each of them so that a report
// stops the test however it is started (CTest, test discovery, by hand).
//
// The suppressed leaks are in libraries we take as they are: Qt's offscreen platform never frees its
// screen (and what hangs off it) when the application ends, and the docking library, restoring a saved
// layout, drops the layout items it replaces. Their stacks stop inside Qt, which is built without frame
// pointers, so they are named by the Qt function that made them.
// Exported: the programs are built with hidden visibility, and the sanitizer runtime looks them up.
extern "C" {

__attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:strict_string_checks=1";
}

__attribute__((visibility("default"))) const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

__attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

__attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QLayout::replaceWidget\n"
           "leak:QLayoutPrivate::createWidgetItem\n"
           // A leaked object of ours is reported at its own allocation; this only hides the private
           // parts of Qt's leaked screen objects.
           "leak:QObject::QObject\n";
}
}
