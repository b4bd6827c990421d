/*
 * Builds the engine that text recognition runs on and loads its models. loadEngine finds the
 * files, loads the runtime and makes the detection session on the calling thread; with more than
 * one thread, the reading model loads beside it. awaitReader collects that load, or does it
 * itself, so it has to come before any use of the reader or its characters. The table model is
 * loaded at the first request, from a path shared by the whole process. Failures of the user's
 * own, the larger and the table model are logged and passed over; those of the tiny and the
 * detection model reach the caller.
 */
#include "capture/ocr/engine.h"

#include "capture/ocr/components.h"
#include "capture/ocr/prepared_model.h"
#include "capture/settings/outside_file.h"

#include "qx/platform/thread_priority.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace qx::capture::ocr {

namespace {

// A session for the reading model in the form this process asks for; where
// its 8-bit files are missing or made for another processor, its float form,
// said once in the log.
ModelSession sessionInForm(
    OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options, ModelForm asked, ModelForm* form)
{
    ModelSource source;
    ModelSession session = createModelSession(env, modelPath, options, &source, asked);
    static std::mutex saidMutex;
    static QSet<QString> said;
    // Taken only once the session exists, so the lock guards the set of paths already logged and
    // does not make loads wait for each other.
    const std::lock_guard lock(saidMutex);
    if (source.form != asked && !said.contains(modelPath)) {
        said.insert(modelPath);
        qWarning().noquote() << QStringLiteral("Text recognition: %1 has no 8-bit form beside it; its float form runs")
                                    .arg(QFileInfo(modelPath).fileName());
    }
    *form = source.form;
    return session;
}

std::mutex tablePathMutex;
QString tablePath;

// The user's own reading model, else the larger one, else the tiny one of
// `files`; throws when none loads.
void loadReadingModels(Engine& engine, const QString& files)
{
    // Lines are read side by side, a run on the thread that asks for it.
    OrtPtr<OrtSessionOptions> options = ownPoolSessionOptions(1);
    useSharedArena(options.get());

    const OwnModel own = ownReadingModel();
    if (!own.modelPath.isEmpty()) {
        // A failed try leaves the engine as it was, because loadReadingModel assigns its members
        // last; the next model then starts from a clean state. The flag is set after the load for
        // the same reason.
        try {
            engine.loadReadingModel(own.modelPath, own.dictionaryPath, options.get());
            engine.ownModel = true;
        } catch (const std::exception& e) {
            qWarning().noquote() << "Text recognition: the user's own reading model did not load:"
                                 << QString::fromUtf8(e.what());
        }
    }
    if (!engine.ownModel) {
        const QString small = smallReadingModel();
        if (!small.isEmpty()) {
            try {
                engine.loadReadingModel(small, QString(), options.get());
                engine.largerModel = true;
            } catch (const std::exception& e) {
                qWarning().noquote() << "Text recognition: the larger reading model did not load, the tiny one instead:"
                                     << QString::fromUtf8(e.what());
            }
        }
    }
    // Not caught here: with no model left to fall back on, the exception goes to whoever waits for
    // the load.
    if (!engine.ownModel && !engine.largerModel)
        engine.loadReadingModel(modelFile(files, tinyReadingModelName), QString(), options.get());
    OrtRuntime::dropCode();
}

} // namespace

QStringList splitCharacterList(const QString& text)
{
    QStringList parts = text.split(u'\n');
    // Only the empty piece after a final line break goes: "a\nb\n" gives a and b. Empty lines
    // further up stay, since dropping one would shift the index of every character after it.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

// Needs the runtime in place, which is why loadEngine calls OrtRuntime::load before it makes an
// Engine.
Engine::Engine()
{
    OrtMemoryInfo* info = nullptr;
    check(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &info));
    memoryInfo.reset(info);
}

void Engine::loadReadingModel(const QString& modelPath, const QString& dictionaryPath, const OrtSessionOptions* options)
{
    ModelForm form = ModelForm::Float;
    ModelSession session = sessionInForm(env.get(), modelPath, options, askedForm, &form);
    QStringList list;
    if (const std::optional<QString> value = sessionMetadata(session.get(), "character")) {
        list = splitCharacterList(*value);
    } else {
        const std::optional<QByteArray> dictionary = readOutsideFile(dictionaryPath, 64 << 20);
        if (!dictionary)
            throw std::runtime_error("no characters in the reading model");
        list = splitCharacterList(QString::fromUtf8(*dictionary).remove(u'\r'));
    }
    // The empty entry in front moves the model's own characters up by one, and the space comes
    // last: a list of a and b becomes empty, a, b, space, with a at index 1.
    list.prepend(QString());
    list.append(QStringLiteral(" "));
    std::string input = inputName(session.get(), 0);
    std::string output = outputName(session.get(), 0);
    // Everything that can fail has been done by now, so session, names and characters change
    // together or not at all.
    reader = std::move(session);
    readerForm = form;
    readerPath = modelPath;
    readerInput = std::move(input);
    readerOutput = std::move(output);
    characters = std::move(list);
}

void Engine::awaitReader()
{
    // Held through the whole load, so that callers arriving meanwhile wait and then find the
    // reader ready.
    const std::lock_guard lock(readerMutex);
    if (readerLoad.valid()) {
        // Moving the future out leaves readerLoad invalid, so it is collected once. get() rethrows
        // what the load threw; a later call then finds no reader and loads again on its own
        // thread.
        std::future<void> load = std::move(readerLoad);
        load.get();
        return;
    }
    if (!reader)
        loadReadingModels(*this, readingFiles);
}

OrtSession* Engine::floatReading()
{
    // Read without a lock, so the reading model's load must be over. A reader already in float
    // form serves here itself; otherwise a second session is made from the same path at the first
    // call and kept by the engine.
    if (readerForm == ModelForm::Float)
        return reader.get();
    const std::lock_guard lock(floatReaderMutex);
    if (!floatReader) {
        OrtPtr<OrtSessionOptions> options = ownPoolSessionOptions(1);
        useSharedArena(options.get());
        floatReader = createModelSession(env.get(), readerPath, options.get());
        OrtRuntime::dropCode();
    }
    return floatReader.get();
}

std::unique_ptr<Engine> loadEngine(const QString& folder, int threads, QString* error, std::optional<ModelForm> form)
{
    const QString files = recognitionFilesDir(folder);
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("the text recognition files are missing");
        return nullptr;
    }
    if (!OrtRuntime::load(files, error))
        return nullptr;
    try {
        auto engine = std::make_unique<Engine>();
        engine->env = setupEnvironment(threads);
        engine->threads = std::max(1, threads);
        engine->tensors.registerIn(engine->env.get());
        engine->readingFiles = files;
        engine->askedForm = form.value_or(requestedModelForm());
        // The thread reads env, askedForm and readingFiles, so these are set before it starts. It
        // holds a plain pointer, which stays good when the unique_ptr is returned because the
        // Engine itself does not move. On one thread nothing starts here, and the first
        // awaitReader loads the model.
        if (engine->threads > 1) {
            engine->readerLoad = std::async(std::launch::async, [engine = engine.get()] {
                platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
                loadReadingModels(*engine, engine->readingFiles);
            });
        }
        OrtPtr<OrtSessionOptions> options = ownPoolSessionOptions(engine->detectionThreads());
        useSharedArena(options.get());
        // Detection runs in float in either form: its boxes are then the same
        // on every processor, and only the reading model's form differs.
        engine->detector = createModelSession(engine->env.get(), modelFile(files, detectionModelName), options.get());
        engine->detectorInput = inputName(engine->detector.get(), 0);
        engine->detectorOutput = outputName(engine->detector.get(), 0);
        OrtRuntime::dropCode();
        return engine;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

// Looks only for the files and loads nothing, so loadEngine can still fail after a true answer.
bool available(const QString& folder)
{
    return !recognitionFilesDir(folder).isEmpty();
}

void setTableModelPath(const QString& path)
{
    std::lock_guard lock(tablePathMutex);
    tablePath = path;
}

QString tableModelPath()
{
    std::lock_guard lock(tablePathMutex);
    return tablePath;
}

bool Engine::loadTableModel()
{
    // One try per engine: after a missing path or a failed load the answer stays false, even if
    // setTableModelPath names another file later.
    if (tableTried)
        return bool(tableSession);
    tableTried = true;
    const QString path = tableModelPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    try {
        OrtPtr<OrtSessionOptions> options = ownPoolSessionOptions(threads, PoolWait::Sleep);
        useSharedArena(options.get());
        ModelSession session = createModelSession(env.get(), path, options.get());
        const std::optional<QString> value = sessionMetadata(session.get(), "character");
        size_t inputs = 0;
        size_t outputs = 0;
        check(ort().SessionGetInputCount(session.get(), &inputs));
        check(ort().SessionGetOutputCount(session.get(), &outputs));
        if (!value || inputs != 1 || outputs != 2)
            throw std::runtime_error("not a table structure model with its words in it");

        QStringList words;
        const QStringList parts = QString(*value).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        // A word that starts with a space is kept as it stands, as trimming would change it or
        // leave nothing of it.
        for (const QString& part : parts)
            words.append(part.startsWith(u' ') ? part : part.trimmed());
        // The joined cell word is added at the end if absent, and the bare opening one removed,
        // before the empty entries go on both ends. A, bare opening, B thus becomes empty, A, B,
        // joined, empty: B has index 2. The order of these steps fixes the indexes.
        if (!words.contains(QStringLiteral("<td></td>")))
            words.append(QStringLiteral("<td></td>"));
        words.removeAll(QStringLiteral("<td>"));
        words.prepend(QString());
        words.append(QString());

        tableInput = inputName(session.get(), 0);
        tableOutputs = {outputName(session.get(), 0), outputName(session.get(), 1)};
        tableWords = std::move(words);
        // Set last, since a session held here is what later calls take as success.
        tableSession = std::move(session);
        OrtRuntime::dropCode();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "Text recognition: the table model did not load, tables are worked out without it:"
                             << QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace qx::capture::ocr
