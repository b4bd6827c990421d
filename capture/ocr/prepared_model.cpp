/*
 * Makes a session from the best usable file beside a model, falling back step by step to the model
 * itself. createModelSession walks pairs of optimized and prepared files; a candidate's path goes
 * through trustedModelFile before it is loaded, and its metadata is then compared with modelStamp
 * and, for an optimized file, with optimizationTarget. A candidate that is absent, refused,
 * unloadable or stale only sends the search on. Stamp and target are compared as whole strings, so
 * a change to how either is built makes files recorded earlier stop matching.
 */
#include "capture/ocr/prepared_model.h"

#include "qx/platform/module.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace qx::capture::ocr {

namespace {

constexpr const char* modelSuffix = ".onnx";
constexpr const char* preparedSuffix = ".prepared.onnx";
constexpr const char* optimizedSuffix = ".optimized.ort";
constexpr const char* eightBitSuffix = ".8bit.onnx";
constexpr const char* eightBitOptimizedSuffix = ".8bit.optimized.ort";
// The runtime's own format holds no more.
constexpr qint64 mostOptimizedBytes = qint64(2) << 30;

bool ownedAndPrivate(const QString& path, bool folder)
{
    const QFileInfo info(path);
    return (folder ? info.isDir() : info.isFile()) && platform::isPrivateToUser(QFile::encodeName(path).toStdString());
}

QString besideModel(const QString& modelPath, const char* suffix)
{
    // "a/m.onnx" with ".8bit.onnx" gives "a/m.8bit.onnx"; a path without the model ending keeps
    // its whole name and has the suffix added.
    QString stem = modelPath;
    if (stem.endsWith(QLatin1String(modelSuffix)))
        stem.chop(int(qstrlen(modelSuffix)));
    return stem + QLatin1String(suffix);
}

// The session when its records are `records` (key, value), else null.
OrtPtr<OrtSession> withRecords(
    OrtPtr<OrtSession> session, std::initializer_list<std::pair<const char*, QString>> records)
{
    // A missing record counts as a mismatch. The session is held by value, so returning null also
    // releases it. When the model file is gone its stamp is empty, and a file with a real stamp no
    // longer matches.
    for (const auto& [key, value] : records) {
        const std::optional<QString> recorded = sessionMetadata(session.get(), key);
        if (!recorded || *recorded != value)
            return nullptr;
    }
    return session;
}

std::optional<ModelSession> optimizedSession(
    OrtEnv* env, const QString& modelPath, const QString& optimized, const OrtSessionOptions* options)
{
    const QString file = trustedModelFile(optimized);
    if (file.isEmpty())
        return std::nullopt;
    // The mapping has to outlive the session that reads from it: ModelSession declares `bytes`
    // before `session`, so the session is destroyed first.
    ModelSession result;
    result.bytes = MappedFile::open(file, mostOptimizedBytes);
    if (!result.bytes)
        return std::nullopt;
    // Its graph is final: the weights are used where they are mapped and
    // nothing is optimised again. A file this runtime cannot load is passed over.
    try {
        // Set on a copy, since the caller's options are used again for the next candidates.
        OrtPtr<OrtSessionOptions> own = cloneSessionOptions(options);
        check(ort().SetSessionGraphOptimizationLevel(own.get(), ORT_DISABLE_ALL));
        check(ort().AddSessionConfigEntry(own.get(), "session.load_model_format", "ORT"));
        check(ort().AddSessionConfigEntry(own.get(), "session.use_ort_model_bytes_directly", "1"));
        // Takes effect only together with the entry above, which keeps the runtime from copying
        // the model bytes.
        check(ort().AddSessionConfigEntry(own.get(), "session.use_ort_model_bytes_for_initializers", "1"));
        result.session = withRecords(createSessionFromBytes(env, result.bytes->data(), result.bytes->size(), own.get()),
            {{preparedFromKey, modelStamp(modelPath)}});
        const QString target = optimizationTarget();
        // Looked up only once the stamp has matched, so a file made from another model is passed
        // over without the log line. A missing record differs from the target too and is logged as
        // an empty name.
        const std::optional<QString> madeFor
            = result.session ? sessionMetadata(result.session.get(), optimizedForKey) : std::nullopt;
        if (result.session && madeFor != target) {
            qInfo().noquote() << QStringLiteral("Text recognition: %1 was made for \"%2\", not this runtime and "
                                                "processor (\"%3\"); a slower load of the model instead")
                                     .arg(QFileInfo(file).fileName(), madeFor.value_or(QString()), target);
            result.session = nullptr;
        }
    } catch (const Ort::Exception&) {
        return std::nullopt;
    }
    if (!result)
        return std::nullopt;
    // Loading read the whole file, but runs use only the weights the runtime
    // did not copy into its own layouts.
    result.bytes->releaseResidentPages();
    return result;
}

} // namespace

QString preparedModelFile(const QString& modelPath)
{
    return besideModel(modelPath, preparedSuffix);
}

QString optimizedModelFile(const QString& modelPath)
{
    return besideModel(modelPath, optimizedSuffix);
}

QString eightBitModelFile(const QString& modelPath)
{
    return besideModel(modelPath, eightBitSuffix);
}

QString eightBitOptimizedModelFile(const QString& modelPath)
{
    return besideModel(modelPath, eightBitOptimizedSuffix);
}

QString modelStamp(const QString& modelPath)
{
    // A file of 2048 bytes changed at 1700000000000 ms gives "2048:1700000000000". The contents
    // are not read, so asking is cheap, but a mere change of the modification time makes the
    // prepared files stale.
    const QFileInfo info(modelPath);
    if (!info.isFile())
        return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// Gives for example "onnxruntime 1.30.0 x86-64 sse4.1 avx avx2 fma". The order of the checks below
// is part of the string, so reordering them or adding one invalidates optimized files on
// processors where the string changes.
QString optimizationTarget()
{
    QStringList parts{QStringLiteral("onnxruntime"), OrtRuntime::version()};
#if defined(__x86_64__)
    parts.append(QStringLiteral("x86-64"));
    __builtin_cpu_init();
    const auto has = [&](bool present, const char* name) {
        if (present)
            parts.append(QLatin1String(name));
    };
    has(__builtin_cpu_supports("sse4.1"), "sse4.1");
    has(__builtin_cpu_supports("avx"), "avx");
    has(__builtin_cpu_supports("avx2"), "avx2");
    has(__builtin_cpu_supports("fma"), "fma");
    has(__builtin_cpu_supports("avx512f"), "avx512f");
    has(__builtin_cpu_supports("avx512bw"), "avx512bw");
    has(__builtin_cpu_supports("avx512dq"), "avx512dq");
    has(__builtin_cpu_supports("avx512vl"), "avx512vl");
    has(__builtin_cpu_supports("avx512vnni"), "avx512vnni");
    has(__builtin_cpu_supports("avxvnni"), "avxvnni");
#else
    parts.append(QStringLiteral("other"));
#endif
    return parts.join(u' ');
}

QString trustedModelFile(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString resolved = info.canonicalFilePath();
    // A link may point to another file in the same folder but not out of it: "/m/a.prepared.onnx"
    // leading to "/data/a.onnx" resolves to the folder "/data", not "/m", and is refused.
    if (folder.isEmpty() || resolved.isEmpty() || QFileInfo(resolved).absolutePath() != folder)
        return {};
    if (!ownedAndPrivate(folder, true) || !ownedAndPrivate(resolved, false))
        return {};
    // The resolved path, so that callers open the very file that was checked rather than the link.
    return resolved;
}

std::optional<QString> sessionMetadata(const OrtSession* session, const char* key)
{
    OrtModelMetadata* raw = nullptr;
    check(ort().SessionGetModelMetadata(session, &raw));
    // Owned from here on, so that a throwing check below still releases it. The default allocator
    // belongs to the runtime and is not released.
    OrtPtr<OrtModelMetadata> metadata(raw);
    OrtAllocator* allocator = nullptr;
    check(ort().GetAllocatorWithDefaultOptions(&allocator));
    char* value = nullptr;
    check(ort().ModelMetadataLookupCustomMetadataMap(raw, allocator, key, &value));
    if (!value)
        return std::nullopt;
    return QString::fromStdString(takeAllocated(allocator, value));
}

ModelSession createModelSession(
    OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options, ModelSource* source, ModelForm form)
{
    // Runs only once a session exists, so `source` stays untouched when the last load throws.
    const auto done = [&](ModelFile file, ModelForm made, ModelSession session) {
        if (source)
            *source = {file, made};
        return session;
    };
    // The loop reads the form off the index: 0 is the 8-bit pair, 1 the float pair.
    const std::pair<QString, QString> forms[] = {
        {eightBitOptimizedModelFile(modelPath), eightBitModelFile(modelPath)},
        {optimizedModelFile(modelPath), preparedModelFile(modelPath)},
    };
    // The 8-bit files first when asked for, then the float ones.
    for (size_t k = form == ModelForm::EightBit ? 0 : 1; k < std::size(forms); ++k) {
        const auto& [optimized, prepared] = forms[k];
        const ModelForm made = k == 0 ? ModelForm::EightBit : ModelForm::Float;
        // The stamp is compared with the original model's, not the prepared file's, so replacing
        // the model retires both at once.
        if (std::optional<ModelSession> session = optimizedSession(env, modelPath, optimized, options))
            return done(ModelFile::Optimized, made, std::move(*session));
        const QString file = trustedModelFile(prepared);
        if (file.isEmpty())
            continue;
        // A prepared file this runtime cannot load, or one made from another
        // model, is passed over for the next one. Without VNNI the 8-bit
        // form's quantize steps are run as they stand, in float: its products
        // then come out exact, as VNNI's, if slower, rather than saturated.
        try {
            // Stays null when the caller's options serve as they are.
            OrtPtr<OrtSessionOptions> exact;
            if (made == ModelForm::EightBit && !hasVnni()) {
                exact = cloneSessionOptions(options);
                check(ort().AddSessionConfigEntry(exact.get(), "session.disable_quant_qdq", "1"));
            }
            if (OrtPtr<OrtSession> session = withRecords(createSession(env, file, exact ? exact.get() : options),
                    {{preparedFromKey, modelStamp(modelPath)}}))
                return done(ModelFile::Prepared, made, {nullptr, std::move(session)});
        } catch (const Ort::Exception&) {
        }
    }
    // Outside the try: nothing is left to fall back to, so a failure here reaches the caller. The
    // form reported is Float even when the 8-bit one was asked for.
    return done(ModelFile::Model, ModelForm::Float, {nullptr, createSession(env, modelPath, options)});
}

} // namespace qx::capture::ocr
