// Help > User Guide: the guide with its pictures inside the program, its
// search, and the sections that F1 and "What's This?" lead to.
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextImageFormat>
#include <QWhatsThisClickedEvent>

#include "app_test.h"

namespace tav::test {
namespace {

class Guide : public AppTest {
 protected:
  // The heading above the guide's cursor: the section shown.
  QString SectionShown() {
    for (QTextBlock b = form1_->Guide()->Browser()->textCursor().block(); b.isValid(); b = b.previous())
      if (b.blockFormat().headingLevel() > 0) return b.text();
    return QString();
  }
};

TEST_F(Guide, HelpUserGuideShowsTheGuideWithItsPictures) {
  Action("UserGuide1")->trigger();
  GuideWindow* guide = form1_->Guide();
  ASSERT_TRUE(guide->isVisible());
  EXPECT_EQ(guide->windowTitle(), "User Guide");
  ASSERT_TRUE(guide->Loaded());
  QTextDocument* text = guide->Browser()->document();
  EXPECT_TRUE(text->toPlainText().contains("Getting started"));
  // Every picture the guide names is found beside it.
  int pictures = 0;
  for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        const QString name = it.fragment().charFormat().toImageFormat().name();
        EXPECT_FALSE(text->resource(QTextDocument::ImageResource, QUrl(name)).isNull()) << name.toStdString();
        ++pictures;
      }
  EXPECT_GT(pictures, 3);
  // F1 is the guide's key now; About stays in the Help menu.
  EXPECT_EQ(Action("UserGuide1")->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(Action("About1")->shortcut().isEmpty());
}

// The pictures fit the window's width, proportions kept, also after a resize;
// Escape closes the guide.
TEST_F(Guide, PicturesFitTheWindowAndEscapeClosesIt) {
  Action("UserGuide1")->trigger();
  GuideWindow* guide = form1_->Guide();
  ASSERT_TRUE(guide->isVisible());
  for (const int width : {500, 1200}) {
    guide->resize(width, 600);
    QApplication::processEvents();
    QTextDocument* text = guide->Browser()->document();
    const int room = guide->Browser()->viewport()->width();
    int pictures = 0;
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) {
          const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
          const QImage image = text->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
          EXPECT_GT(f.width(), 0) << f.name().toStdString();
          EXPECT_LE(f.width(), room) << f.name().toStdString() << " at " << width;
          EXPECT_LE(f.width(), image.width());
          EXPECT_NEAR(f.height() / f.width(), double(image.height()) / image.width(), 0.01);
          ++pictures;
        }
    EXPECT_GT(pictures, 3);
  }
  QTest::keyClick(guide, Qt::Key_Escape);
  EXPECT_FALSE(guide->isVisible());
}

TEST_F(Guide, SearchFindsEveryMatchAndSaysWhenThereIsNone) {
  GuideWindow* guide = form1_->Guide();
  EXPECT_TRUE(guide->Find("candidate"));
  const int first = guide->Browser()->textCursor().position();
  EXPECT_TRUE(guide->Find("candidate"));
  EXPECT_NE(guide->Browser()->textCursor().position(), first);
  EXPECT_FALSE(guide->Find("no such words in the guide"));
}

TEST_F(Guide, F1OpensTheSectionOfTheWindowInFront) {
  const std::pair<const char*, QString> windows[] = {
      {"DataForm1", "The data window"},           {"MemoForm1", "The memo window"},
      {"ControlForm1", "The job control window"}, {"SiblingGroups1", "The full-sibling search"},
      {"Results1", "The Results window"},         {"SimulationStudy1", "The Simulation Study window"},
  };
  for (const auto& [view, section] : windows) {
    Action(view)->trigger();
    Action("UserGuide1")->trigger();
    EXPECT_EQ(SectionShown(), section) << view;
  }
}

TEST_F(Guide, WhatsThisLinksLeadToTheSettingsRow) {
  QWidget* field = Find(form1_->Form2(), "Edit14");  // "Max dropout per individual"
  EXPECT_TRUE(field->whatsThis().contains("guide:setting/maxDropout"));
  QWhatsThisClickedEvent click("guide:setting/maxDropout");
  QApplication::sendEvent(field, &click);
  ASSERT_TRUE(form1_->Guide()->isVisible());
  const QTextCursor at = form1_->Guide()->Browser()->textCursor();
  EXPECT_NE(at.currentTable(), nullptr);
  EXPECT_TRUE(at.block().text().contains("maxDropout"));
  // A window's own text leads to its section.
  QWhatsThisClickedEvent window("guide:section/The data window");
  QApplication::sendEvent(form1_->Form4(), &window);
  EXPECT_EQ(SectionShown(), "The data window");
  // Every setting of the windows has its row.
  for (const SettingKey& key : SettingKeys())
    EXPECT_TRUE(form1_->Guide()->ShowSetting(QString::fromStdString(key.key))) << key.key;
}

}  // namespace
}  // namespace tav::test
