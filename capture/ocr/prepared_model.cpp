#include "capture/ocr/prepared_model.h"

#include "qx/platform/module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qx::capture::ocr {

namespace {

constexpr const char* modelSuffix = ".onnx";
constexpr const char* preparedSuffix = ".prepared.onnx";

bool ownedAndPrivate(const QString& path, bool folder)
{
    const QFileInfo info(path);
    return (folder ? info.isDir() : info.isFile()) && platform::isPrivateToUser(QFile::encodeName(path).toStdString());
}

} // namespace

QString preparedModelFile(const QString& modelPath)
{
    QString stem = modelPath;
    if (stem.endsWith(QLatin1String(modelSuffix)))
        stem.chop(int(qstrlen(modelSuffix)));
    return stem + QLatin1String(preparedSuffix);
}

QString modelStamp(const QString& modelPath)
{
    const QFileInfo info(modelPath);
    if (!info.isFile())
        return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

QString trustedPreparedModel(const QString& modelPath)
{
    const QFileInfo prepared(preparedModelFile(modelPath));
    if (!prepared.exists())
        return {};
    const QString folder = QFileInfo(prepared.absolutePath()).canonicalFilePath();
    const QString resolved = prepared.canonicalFilePath();
    if (folder.isEmpty() || resolved.isEmpty() || QFileInfo(resolved).absolutePath() != folder)
        return {};
    if (!ownedAndPrivate(folder, true) || !ownedAndPrivate(resolved, false))
        return {};
    return resolved;
}

std::optional<QString> sessionMetadata(const OrtSession* session, const char* key)
{
    OrtModelMetadata* raw = nullptr;
    check(ort().SessionGetModelMetadata(session, &raw));
    OrtPtr<OrtModelMetadata> metadata(raw);
    OrtAllocator* allocator = nullptr;
    check(ort().GetAllocatorWithDefaultOptions(&allocator));
    char* value = nullptr;
    check(ort().ModelMetadataLookupCustomMetadataMap(raw, allocator, key, &value));
    if (!value)
        return std::nullopt;
    return QString::fromStdString(takeAllocated(allocator, value));
}

OrtPtr<OrtSession> createModelSession(
    OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options, bool* prepared)
{
    if (prepared)
        *prepared = false;
    const QString file = trustedPreparedModel(modelPath);
    if (!file.isEmpty()) {
        // A prepared file this runtime cannot load, or one made from another
        // model, is passed over for the model itself.
        try {
            OrtPtr<OrtSession> session = createSession(env, file, options);
            const std::optional<QString> stamp = sessionMetadata(session.get(), preparedFromKey);
            if (stamp && *stamp == modelStamp(modelPath)) {
                if (prepared)
                    *prepared = true;
                return session;
            }
        } catch (const Ort::Exception&) {
        }
    }
    return createSession(env, modelPath, options);
}

} // namespace qx::capture::ocr
