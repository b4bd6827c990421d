/*
 * Renders the annotation canvas in a real window and compares the grabbed frames with what a
 * separate compositor draws for the same document. show() starts a model on a patterned picture,
 * puts the canvas over it and waits until the window is exposed; each grab() then produces one
 * frame, so a change made between two grabs appears in the second. Tile states and the running
 * count of drawn tiles tell which tiles took part, which the pixels alone can't show. Expectations
 * that depend on textures or the overlay differ under the software renderer.
 */
#include "capture/annotation/annotation_canvas.h"
#include "capture/uikit/quillet_module.h"
#include "model_fixture.h"

#include <QDir>
#include <QMutex>
#include <QScopeGuard>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>

#include <memory>

using namespace qx::capture;
using namespace qx::capture::testing;

namespace {

// Opaque magenta, seen wherever the canvas draws nothing. It can't be mistaken for the picture:
// tiledPicture gives every pixel an even blue, and this blue is 255.
constexpr QRgb background = 0xFFFF00FF;

// A picture whose every tile looks different, so a misplaced tile shows.
QImage tiledPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red and green repeat every 256 pixels and blue changes from tile to tile: (44, 10) has
        // blue 0, while (300, 10), the same spot one column on, has the same red and green but
        // blue 60.
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256 * 60 + y / 256 * 90) % 256);
    }
    return image;
}

int differingPixels(const QImage& a, const QImage& b, int tolerance = 0)
{
    // Images of different sizes give -1, so a comparison with 0 fails and no pixel outside either
    // image is read.
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts once, however many of its channels differ; alpha is not compared.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class CanvasTest : public ::testing::Test {
protected:
    // Declared before the window so that the model outlives it and the canvas inside: members are
    // destroyed in reverse order.
    ModelFixture f;
    std::unique_ptr<QQuickWindow> window;
    // Not owned here; it belongs to the window's content item.
    AnnotationCanvas* canvas = nullptr;

    // A window showing a canvas over a capture of the whole picture.
    void show(QSize picture, QSize view = {}, double scale = 1.0, AnnotationModel* model = nullptr,
        const std::function<void(AnnotationCanvas&)>& setup = {})
    {
        AnnotationModel& m = model ? *model : f.model;
        m.start(tiledPicture(picture), 1.0, annot::defaultToolStyles());
        m.setCrop(QRect(QPoint(0, 0), picture));
        window = std::make_unique<QQuickWindow>();
        window->setColor(QColor::fromRgb(background));
        window->resize(view.isValid() ? view : picture);
        canvas = new AnnotationCanvas(window->contentItem());
        // The item's size is the scaled one, while the scale factors tell the canvas how picture
        // coordinates map to it: a 2560 picture at 0.25 makes an item 640 wide.
        canvas->setSize(QSizeF(picture) * scale);
        canvas->setScaleX(scale);
        canvas->setScaleY(scale);
        canvas->setModel(&m);
        // Comes before the window is shown, so the first frame already has these settings.
        if (setup)
            setup(*canvas);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Polishes, syncs and renders one frame and returns it.
    QImage grab() { return window->grabWindow().convertToFormat(QImage::Format_RGB32); }

    // Keeps a frame in the review folder of the tests, when there is one.
    static void review(const QImage& frame, const QString& name)
    {
        const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            frame.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Without a graphics API there are no textures and no live overlay, so some limits and
    // expectations below change.
    bool software() const { return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software; }

    QImage composed(const QRect& region) { return composed(f.model.document(), region); }

    QImage composed(const annot::Document& document, const QRect& region)
    {
        // A fresh compositor for each call, so nothing cached by the model's own one can hide an
        // error, and its count of patch builds stays untouched.
        annot::Compositor compositor;
        QImage image;
        compositor.compose(document, f.model.picture(), f.model.outputRect(), region, &image);
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // Tiles are numbered row by row, so index i is row i / columns and column i % columns. The
    // list comes out ascending, which the comparisons with literal lists rely on.
    QList<int> tilesWith(bool AnnotationCanvas::TileState::*field) const
    {
        QList<int> tiles;
        for (int i = 0; i < canvas->columns() * canvas->rows(); ++i) {
            if (canvas->tileState(i).*field)
                tiles.append(i);
        }
        return tiles;
    }
    // Adds the item as a command with its default style, without a pointer gesture, and can aim at
    // a model other than the fixture's.
    void addHollowRect(const QRect& rect, AnnotationModel* model = nullptr)
    {
        annot::Item item;
        item.kind = annot::Kind::Rect;
        item.points = annot::rectPoints(rect);
        (model ? *model : f.model).runCommand(std::make_unique<annot::AddItems>(QList<annot::Item>{item}));
    }

    QList<int> withNodes() const { return tilesWith(&AnnotationCanvas::TileState::node); }
    QList<int> withImages() const { return tilesWith(&AnnotationCanvas::TileState::hasImage); }
};

} // namespace

TEST_F(CanvasTest, ShowsWhatTheCompositorDrawsInTiles)
{
    show(QSize(1000, 600));
    f.addRect(QRect(200, 150, 400, 300));
    f.addRect(QRect(700, 100, 250, 450), annot::Kind::Ellipse);
    const QImage frame = grab();
    ASSERT_EQ(canvas->columns(), 4);
    ASSERT_EQ(canvas->rows(), 3);
    EXPECT_EQ(withNodes().size(), 12) << "without limits every tile shows in one sync";
    // 1000 by 600 in tiles of 256 makes 4 columns and 3 rows. Tile 11 is row 2, column 3; it
    // starts at (768, 512) and is cut to the 232 by 88 pixels that remain.
    EXPECT_EQ(canvas->tileState(11).nodeRect, QRectF(768, 512, 232, 88));
    EXPECT_EQ(differingPixels(frame, composed(QRect(0, 0, 1000, 600))), 0);
}

TEST_F(CanvasTest, AChangeRedrawsOnlyTheTilesItTouches)
{
    show(QSize(1000, 600));
    grab();
    ASSERT_EQ(canvas->tilesDrawn(), 12u);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::uint64_t tiles;
    };
    // The second rectangle spans x 200 to 300 and so crosses the edge at 256. The hollow one runs
    // along the border, which leaves out only the two inner tiles, columns 1 and 2 of row 1: 12 -
    // 2 = 10. An empty rectangle stands for the whole picture.
    const Case cases[] = {
        {"a rectangle inside one tile", [&] { f.addRect(QRect(300, 300, 50, 50)); }, 1},
        {"a rectangle across a column edge", [&] { f.addRect(QRect(200, 100, 100, 50)); }, 2},
        {"a hollow rectangle over the picture's edges", [&] { addHollowRect(QRect(10, 10, 980, 580)); }, 10},
        {"an empty rectangle", [&] { canvas->markDirty(QRectF()); }, 12},
        {"a rectangle outside the picture", [&] { canvas->markDirty(QRectF(2000, 2000, 10, 10)); }, 0},
    };
    for (const Case& c : cases) {
        // The counter only grows, so each case is measured as a difference.
        const std::uint64_t before = canvas->tilesDrawn();
        c.change();
        grab();
        EXPECT_EQ(canvas->tilesDrawn() - before, c.tiles) << c.what;
    }
}

TEST_F(CanvasTest, ScaleMovesNodesWithoutRedrawing)
{
    show(QSize(1000, 600));
    grab();
    const std::uint64_t drawn = canvas->tilesDrawn();
    canvas->setScaleX(0.5);
    canvas->setScaleY(0.25);
    const QImage frame = grab();
    EXPECT_EQ(canvas->tilesDrawn(), drawn);
    // Tile 5 is row 1, column 1, at (256, 256) unscaled; 0.5 across and 0.25 down put it at (128,
    // 64) with a size of 128 by 64. Tile 11 shrinks from 232 by 88 to 116 by 22.
    EXPECT_EQ(canvas->tileState(5).nodeRect, QRectF(128, 64, 128, 64));
    EXPECT_EQ(canvas->tileState(11).nodeRect, QRectF(384, 128, 116, 22));
    // At half width the picture ends at x 500, so 600 lies beyond it.
    EXPECT_EQ(frame.pixel(600, 100), background) << "nothing is drawn beyond the scaled picture";
}

TEST_F(CanvasTest, SparseDrawsOnlyTilesWithAnnotations)
{
    show(QSize(1000, 600));
    canvas->setSparse(true);
    QImage frame = grab();
    EXPECT_TRUE(withNodes().isEmpty());
    EXPECT_TRUE(withImages().isEmpty());
    EXPECT_EQ(frame.pixel(500, 300), background);

    f.addRect(QRect(20, 20, 100, 100));
    frame = grab();
    EXPECT_EQ(withNodes(), QList<int>{0});
    EXPECT_EQ(differingPixels(frame.copy(0, 0, 256, 256), composed(QRect(0, 0, 256, 256))), 0);
    EXPECT_EQ(frame.pixel(500, 300), background);

    // A spotlight darkens the whole crop: every tile of the crop draws.
    f.model.setCrop(QRect(100, 100, 500, 300));
    f.addRect(QRect(300, 200, 50, 50), annot::Kind::Spotlight);
    frame = grab();
    // The crop spans x 100 to 600 and y 100 to 400, which is columns 0 to 2 of rows 0 and 1; with
    // four columns, tiles 3 and 7 stay out.
    EXPECT_EQ(withNodes(), (QList<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(differingPixels(frame.copy(0, 0, 768, 512), composed(QRect(0, 0, 768, 512))), 0);
}

TEST_F(CanvasTest, TransparentTilesShowWhatLiesUnderneath)
{
    show(QSize(600, 400), {}, 1.0, nullptr, [](AnnotationCanvas& c) { c.setSparse(true); });
    f.model.compositor().transparent = true;
    addHollowRect(QRect(50, 50, 100, 100));
    const QImage frame = grab();
    EXPECT_EQ(withNodes(), QList<int>{0});
    // This point lies on the left side of the outline, and (100, 100) below in its hollow middle,
    // where the window's colour has to come through.
    EXPECT_TRUE(near(frame.pixel(52, 100), annot::Style().color)) << std::hex << frame.pixel(52, 100);
    EXPECT_EQ(frame.pixel(100, 100), background) << "the picture is not drawn";
}

TEST_F(CanvasTest, LimitedKeepsTheViewAndARingWithinTheUploadBudget)
{
    show(QSize(2560, 2560), QSize(640, 640), 0.25, nullptr, [](AnnotationCanvas& c) { c.setLimited(true); });
    // Starts with 0, so the first sync is measured against an empty canvas.
    QList<int> nodesPerSync{0};
    QMutex mutex;
    // The signal can come from the render thread. A direct connection runs the lambda there, while
    // the GUI thread is still held, so the tile states can be read; the mutex covers the list,
    // which the test reads later.
    const QMetaObject::Connection counting = QObject::connect(
        window.get(), &QQuickWindow::afterSynchronizing, window.get(),
        [&] {
            QMutexLocker lock(&mutex);
            nodesPerSync.append(int(withNodes().size()));
        },
        Qt::DirectConnection);
    // Disconnects on every way out, a failed ASSERT included, before the list and the mutex that
    // the lambda refers to are destroyed.
    const auto stopCounting = qScopeGuard([&] { QObject::disconnect(counting); });
    canvas->setViewport(QRectF(4 * 256, 4 * 256, 3 * 256, 2 * 256));
    window->update();
    QList<int> view;
    // The viewport covers columns 4 to 6 of rows 4 and 5. One tile more on each side gives columns
    // 3 to 7 of rows 3 to 6, 20 tiles, and with ten columns tile (r, c) has the index r * 10 + c.
    for (int r = 3; r <= 6; ++r) {
        for (int c = 3; c <= 7; ++c)
            view.append(r * 10 + c);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return withNodes() == view; })) << withNodes().size();
    EXPECT_EQ(withImages(), view);
    {
        QMutexLocker lock(&mutex);
        int increases = 0;
        for (qsizetype i = 1; i < nodesPerSync.size(); ++i) {
            // Up to 8 tiles may be added per sync, so 20 arrive as 8 + 8 + 4 at best. The software
            // renderer may show them all at once.
            EXPECT_LE(nodesPerSync[i] - nodesPerSync[i - 1], software() ? 20 : 8) << "sync " << i;
            increases += nodesPerSync[i] > nodesPerSync[i - 1];
        }
        if (!software()) {
            EXPECT_GE(increases, 3) << "20 textures need three syncs";
        }
    }

    // Scrolled to the corner: the tiles left behind lose images and nodes.
    canvas->setViewport(QRectF(0, 0, 2 * 256, 256));
    // The view is now columns 0 and 1 of row 0; its ring is cut off at the picture's edges and
    // adds only column 2 and row 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return withImages() == QList<int>({0, 1, 2, 10, 11, 12}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return withNodes() == QList<int>({0, 1, 2, 10, 11, 12}); }));
}

TEST_F(CanvasTest, ADestroyedModelLeavesAnEmptyCanvas)
{
    auto model = std::make_unique<AnnotationModel>();
    show(QSize(600, 400), {}, 1.0, model.get());
    addHollowRect(QRect(10, 10, 50, 50), model.get());
    grab();
    ASSERT_FALSE(withNodes().isEmpty());
    // The canvas holds a pointer to this model and has to drop it by itself; the grab below would
    // otherwise draw from a destroyed object.
    model.reset();
    EXPECT_EQ(canvas->model(), nullptr);
    const QImage frame = grab();
    EXPECT_EQ(canvas->columns(), 0);
    EXPECT_TRUE(withNodes().isEmpty());
    EXPECT_EQ(frame.pixel(100, 100), background);
}

TEST_F(CanvasTest, ReleasedGraphicsAreDrawnAgainWhenShown)
{
    show(QSize(600, 400));
    f.addRect(QRect(100, 100, 300, 200));
    grab();
    // With both kinds of persistence off, hiding the window and releasing its resources may
    // discard the nodes and textures, and the canvas has to make them anew.
    window->setPersistentGraphics(false);
    window->setPersistentSceneGraph(false);
    window->hide();
    window->releaseResources();
    QCoreApplication::processEvents();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QImage frame;
    // Compared repeatedly, since the tiles need not all be back in the first frame after the
    // window is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        frame = grab();
        return differingPixels(frame, composed(QRect(0, 0, 600, 400))) == 0;
    })) << differingPixels(frame, composed(QRect(0, 0, 600, 400)));
}

TEST_F(CanvasTest, AGestureOfEightPolishesLogsOneStatisticsLine)
{
    // Static because a message handler is a plain function pointer: the lambda can't capture, but
    // it can reach a static variable.
    static QStringList lines;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
              if (type == QtInfoMsg && text.contains(QLatin1String("polishes")))
                  lines.append(text);
          });
    show(QSize(600, 400));
    grab();
    f.tool(annot::Kind::Rect);
    // Seven polishes lie just below the threshold and eight just on it; each grab in the loop
    // makes one polish.
    for (const int polishes : {7, 8}) {
        lines.clear();
        // The second gesture starts well away from the first, so its press does not land on the
        // rectangle already drawn.
        const QPoint origin = polishes == 7 ? QPoint(10, 10) : QPoint(300, 200);
        f.press(origin);
        for (int i = 0; i < polishes; ++i) {
            f.model.pointerDrag(origin + QPoint(30 + 10 * i, 30 + 5 * i), 0);
            grab();
        }
        f.model.released(origin + QPoint(30 + 10 * polishes, 30));
        EXPECT_EQ(lines.size(), polishes == 8 ? 1 : 0) << polishes;
    }
    // Put back before the assertions, as a failed ASSERT returns at once and would leave the
    // test's handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("Annotation canvas: 8 polishes, "))) << lines[0].toStdString();
}

TEST_F(CanvasTest, LiveStrokeShowsWhileDrawnAndHandsOverToTiles)
{
    show(QSize(600, 400));
    canvas->setSparse(true);
    canvas->setLive(true);
    grab();
    f.tool(annot::Kind::Pen);
    f.press(QPoint(100, 100));
    const std::uint64_t before = canvas->tilesDrawn();
    QImage frame;
    for (int x = 110; x <= 300; x += 10) {
        f.model.pointerDrag(QPoint(x, 100), 0);
        frame = grab();
    }
    const annot::Item pen = f.last();
    ASSERT_EQ(pen.kind, annot::Kind::Pen);
    const bool overlay = !software();
    EXPECT_EQ(canvas->overlay().shown(), overlay);
    // With the overlay the stroke is drawn apart from the tiles and its id is reported; the
    // software renderer has no overlay and draws the stroke into tiles, with id 0.
    EXPECT_EQ(canvas->liveStrokeId(), overlay ? pen.id : 0u);
    if (overlay) {
        EXPECT_EQ(canvas->tilesDrawn(), before) << "a live stroke draws no tile";
    }
    EXPECT_TRUE(near(frame.pixel(200, 100), pen.style.color)) << std::hex << frame.pixel(200, 100);
    // 30 pixels below the stroke. The canvas is sparse, so the window's colour shows here as long
    // as no tile is drawn; the software path draws tile 0 and with it the picture.
    EXPECT_EQ(frame.pixel(200, 130), overlay ? background : f.model.picture().pixel(200, 130))
        << "tiles are drawn only without the overlay";

    f.model.released(QPoint(300, 100));
    // The handover may take several frames, so this grabs until the overlay is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        frame = grab();
        return canvas->liveStrokeId() == 0 && !canvas->overlay().shown();
    }));
    EXPECT_TRUE(near(frame.pixel(200, 100), f.last().style.color)) << std::hex << frame.pixel(200, 100);
    // The stroke runs from x 100 to 300 at y 100 and crosses the tile edge at 256, so it ends up
    // in tiles 0 and 1.
    EXPECT_EQ(withImages(), (QList<int>{0, 1}));
}

TEST(CanvasQml, IsAnElementOfTheModule)
{
    ModelFixture f;
    f.capture();
    QQmlEngine engine;
    // Has to come before the component is loaded, whose import needs the module.
    qx::uikit::prepareEngine(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("previewAnnotation"), &f.model);
    QQmlComponent component(&engine);
    component.setData("import Quillet 1.0\nAnnotationCanvas { model: previewAnnotation; sparse: false; live: true }",
        QUrl(QStringLiteral("qrc:/tests/Canvas.qml")));
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* canvas = qobject_cast<AnnotationCanvas*>(made.get());
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->model(), &f.model);
    EXPECT_FALSE(canvas->sparse());
    EXPECT_TRUE(canvas->live());
}

TEST_F(CanvasTest, DrawsTheEditedDocumentNotTheWorkInProgress)
{
    show(QSize(512, 512));
    const QRect all(0, 0, 512, 512);

    // An open polyline: its item follows the pointer with a rubber band,
    // which document() leaves out.
    f.tool(annot::Kind::Line);
    f.model.setPanel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}});
    f.click(QPoint(20, 20));
    f.click(QPoint(200, 20));
    f.model.pointerDrag(QPoint(200, 300), 0);
    ASSERT_TRUE(f.model.pathActive());
    QImage frame = grab();
    review(frame, QStringLiteral("polyline-in-progress"));
    EXPECT_EQ(differingPixels(frame, composed(f.model.editedDocument(), all)), 0);
    // The band runs from the last click at (200, 20) straight down to the pointer at (200, 300),
    // so it passes this pixel.
    EXPECT_NE(frame.pixel(200, 200), f.model.picture().pixel(200, 200)) << "the rubber band shows";
    EXPECT_TRUE(f.model.finishPath());

    // A new text being typed shows in its live box only, never in the tiles.
    f.tool(annot::Kind::Text);
    f.click(QPoint(300, 300));
    f.model.setEditingText(QStringLiteral("Typed words"));
    // Redraws every tile, so a text wrongly included would have to show up in the frame.
    canvas->markDirty(QRectF());
    frame = grab();
    review(frame, QStringLiteral("text-being-typed"));
    EXPECT_EQ(differingPixels(frame, composed(f.model.editedDocument(), all)), 0);
    // Proves that the comparison above means something: document() holds the typed text and
    // editedDocument() does not.
    EXPECT_GT(differingPixels(frame, composed(f.model.document(), all)), 0) << "the typed text is not in the tiles";
    f.model.commitText(QStringLiteral("Typed words"));
    frame = grab();
    EXPECT_EQ(differingPixels(frame, composed(all)), 0) << "committed, the text is drawn";
}

// A blur over the whole picture, the view on its middle: the first frame
// shows the tiles in view blurred exactly, their part of the patch built
// alone; the rest of the patch is built around it and the tiles beyond follow.
TEST_F(CanvasTest, TilesInViewAreBlurredFirstAndTheRestFollow)
{
    show(QSize(1280, 1024), {}, 1.0, nullptr, [](AnnotationCanvas& c) { c.setViewport(QRectF(300, 300, 400, 300)); });
    annot::Item blur;
    blur.kind = annot::Kind::Redact;
    blur.points = annot::rectPoints(QRect(0, 0, 1280, 1024));
    blur.style.redact = annot::RedactMode::Blur;
    blur.seed = 5;
    // Taken before the blur is added, so that only its own patches are counted; composed() builds
    // with other compositors and adds nothing.
    const std::uint64_t before = f.model.compositor().patchBuilds();
    f.model.runCommand(std::make_unique<annot::AddItems>(QList<annot::Item>{blur}));
    // The viewport spans x 300 to 700 and y 300 to 600. Widened to whole tiles, that is columns
    // and rows 1 and 2, or 256 to 768 both ways.
    const QRect inView(256, 256, 512, 512);
    const QImage first = grab();
    EXPECT_EQ(differingPixels(first.copy(inView), composed(inView)), 0);
    // The grab above may leave the tiles outside the view dirty; they are drawn in later frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tilesWith(&AnnotationCanvas::TileState::dirty).isEmpty(); }));
    const QImage later = grab();
    EXPECT_EQ(differingPixels(later.copy(inView), composed(inView)), 0);
    EXPECT_EQ(differingPixels(later, composed(QRect(0, 0, 1280, 1024))), 0);
    EXPECT_EQ(f.model.compositor().patchBuilds() - before, 2u) << "the part in view, then the rest around it";
}

// A document too long to draw in one frame comes over many, the picture
// first, and no frame shows a pixel that its redactions hide: here the
// picture is one colour, covered wholly by redactions under thousands of
// badges.
TEST_F(CanvasTest, ADocumentTooLongForOneFrameComesInStepsHidingWhatItsRedactionsHide)
{
    const QSize size(1024, 768);
    show(size, {}, 1.0, nullptr, [&](AnnotationCanvas& c) {
        c.setLimited(true);
        c.setViewport(QRectF(QPointF(0, 0), QSizeF(size)));
    });
    const QRgb secret = qRgb(7, 201, 77);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(secret);
    // Starts the model anew, so this picture replaces the patterned one from show().
    f.model.start(picture, 1.0, annot::defaultToolStyles());
    QList<annot::Item> items;
    // 64 by 48 boxes of 16 pixels cover the picture without a gap, blur and mosaic alternating
    // like a chessboard. As y stays below 1000, each box gets a seed of its own.
    for (int y = 0; y < size.height(); y += 16) {
        for (int x = 0; x < size.width(); x += 16) {
            annot::Item box;
            box.kind = annot::Kind::Redact;
            box.style.redact = (x / 16 + y / 16) % 2 ? annot::RedactMode::Blur : annot::RedactMode::Mosaic;
            box.points = annot::rectPoints(QRect(x, y, 16, 16));
            box.seed = std::uint64_t(x * 1000 + y);
            items.append(box);
        }
    }
    for (int i = 0; i < 5000; ++i) {
        annot::Item badge;
        badge.kind = annot::Kind::Number;
        // Spreads the badges so that no two share a point. Both products alone would repeat after
        // 3072 badges; the added i / width shifts y by then, so badge 0 sits at (0, 0) and badge
        // 3072 at (0, 3).
        badge.points = {QPointF((i * 37) % size.width(), (i * 53 + i / size.width()) % size.height())};
        items.append(badge);
    }
    f.model.runCommand(std::make_unique<annot::AddItems>(items));
    // Finished only when each tile has a node and is neither waiting to be drawn nor partly drawn.
    const auto drawn = [&] {
        for (int i = 0; i < canvas->columns() * canvas->rows(); ++i) {
            const AnnotationCanvas::TileState t = canvas->tileState(i);
            if (t.dirty || t.drawing || !t.node)
                return false;
        }
        return true;
    };
    int frames = 0;
    QImage frame;
    do {
        // The canvas asks for its next polish through the event loop.
        QCoreApplication::processEvents();
        frame = grab();
        ++frames;
        // Counted over the whole frame, every frame: a single uncovered pixel in an intermediate
        // step is enough to fail. The limit of 5000 frames ends the loop if the canvas never
        // finishes.
        int shown = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                shown += frame.pixel(x, y) == secret;
        ASSERT_EQ(shown, 0) << "frame " << frames;
    } while (!drawn() && frames < 5000);
    EXPECT_GT(frames, 3) << "drawn in steps";
    review(frame, QStringLiteral("many-badges-over-redactions"));
    // The steps together must give the same picture as drawing the document in one go.
    EXPECT_EQ(differingPixels(grab(), composed(QRect(QPoint(0, 0), size))), 0);
}
