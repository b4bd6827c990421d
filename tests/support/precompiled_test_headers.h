// Headers nearly every test includes, precompiled once for test programs of
// several sources. Qt's are taken only where the test's include path has them.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if __has_include(<QtCore/QObject>)
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#endif
#if __has_include(<QtGui/QImage>)
#include <QtGui/QImage>
#include <QtGui/QPainter>
#endif
