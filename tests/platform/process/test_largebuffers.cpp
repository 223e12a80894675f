// A buffer kept for later (the spare picture) is left out of child
// processes: a program started meanwhile neither gets it nor makes this
// process fault again on every page at the buffer's next write.
#include "support/ChildProcessMemory.h"
#include "platform/process/LargeBuffers.h"

#include <QTest>

#include <cstdint>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long faultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Mapping {
    explicit Mapping(size_t bytes)
        : bytes(bytes), data(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~Mapping() {
        if (data != MAP_FAILED)
            munmap(data, bytes);
    }
    size_t bytes;
    void* data;
};

}  // namespace

class TestLargeBuffers : public QObject {
    Q_OBJECT
private slots:
    void keptOutOfChildProcesses_data() {
        QTest::addColumn<bool>("keptOut");
        QTest::newRow("kept out") << true;
        QTest::newRow("an ordinary buffer, for comparison") << false;
    }
    void keptOutOfChildProcesses() {
        QFETCH(bool, keptOut);
        const size_t page = size_t(sysconf(_SC_PAGESIZE)), pages = 1024;
        Mapping buffer(pages * page);
        QVERIFY(buffer.data != MAP_FAILED);
        // Not page-aligned at either end, as a buffer from malloc is.
        auto* start = static_cast<uint8_t*>(buffer.data) + 16;
        const size_t bytes = buffer.bytes - 32;
        if (keptOut)
            keepOutOfChildProcesses(start, bytes);
        prefaultBuffer(start, bytes);
        writeEveryPage(start, bytes);

        QCOMPARE(ChildProcessMemory::childHasPage(start + bytes / 2), !keptOut);

        const long before = faultsOfThisThread();
        writeEveryPage(start, bytes);
        const long faults = faultsOfThisThread() - before;
        if (keptOut)
            QVERIFY2(faults < long(pages) / 10, qPrintable(QStringLiteral("%1 faults").arg(faults)));
        else
            QVERIFY2(faults >= long(pages) / 2, qPrintable(QStringLiteral("only %1 faults").arg(faults)));
    }
};

QTEST_GUILESS_MAIN(TestLargeBuffers)
#include "test_largebuffers.moc"
