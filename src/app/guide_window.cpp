// "User Guide": docs/guide.md with its pictures, read from the program's
// resources (so it is the same installed and in the build tree), with a
// search field, and opened at a window's section or at a setting's row.
#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextImageFormat>
#include <QTextTable>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.h"

namespace tav {

namespace {

// Shows the guide as Markdown in a text browser and moves around in it by search text, by heading
// or by setting key. ShowSection and ShowSetting look through the loaded document and end in
// ScrollTo, while Find moves the browser's own cursor. Headings and link fragments both go through
// Slug, so they can be compared. ShowGuideLink takes a guide: link from outside and picks the
// method for it.
const char* kGuideSource = "qrc:/guide/guide.md";

// A heading's anchor as Markdown viewers make it: lower case, blanks to
// hyphens, everything but letters, digits, hyphens and underscores dropped.
QString Slug(const QString& heading) {
  // Age & Sex gives age--sex, since the blanks become hyphens before the ampersand is dropped. A
  // slug put through again comes out the same, which lets ShowSection take headings and anchors
  // alike.
  QString slug = heading.trimmed().toLower();
  slug.replace(' ', '-');
  slug.remove(QRegularExpression("[^a-z0-9_\\-]"));
  return slug;
}

}  // namespace

GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("UserGuide");
  setWindowTitle("User Guide");
  browser_ = new QTextBrowser;
  browser_->setObjectName("GuideText");
  // Otherwise the browser would load a clicked link as its own next document. anchorClicked is
  // still sent, and FollowLink decides what happens.
  browser_->setOpenLinks(false);
  browser_->setSource(QUrl(kGuideSource), QTextDocument::MarkdownResource);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });

  search_ = new QLineEdit;
  search_->setObjectName("GuideSearch");
  search_->setPlaceholderText("Find in the guide");
  search_->setClearButtonEnabled(true);
  status_ = new QLabel;
  status_->setObjectName("GuideSearchStatus");
  auto* previous = new QPushButton("Previous");
  previous->setObjectName("GuidePrevious");
  auto* next = new QPushButton("Next");
  next->setObjectName("GuideNext");
  auto* contents = new QPushButton("Contents");
  contents->setObjectName("GuideContents");
  connect(search_, &QLineEdit::returnPressed, this, [this] { Find(search_->text()); });
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Typing searches from the top, so the first match shows.
    browser_->moveCursor(QTextCursor::Start);
    Find(text);
  });
  connect(next, &QPushButton::clicked, this, [this] { Find(search_->text()); });
  connect(previous, &QPushButton::clicked, this, [this] { Find(search_->text(), true); });
  connect(contents, &QPushButton::clicked, this, [this] { ShowSection(QString()); });
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    search_->setFocus();
    search_->selectAll();
  });
  auto* findNext = new QShortcut(QKeySequence::FindNext, this);
  connect(findNext, &QShortcut::activated, this, [this] { Find(search_->text()); });
  // Escape closes the guide, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* bar = new QHBoxLayout;
  bar->addWidget(contents);
  bar->addWidget(search_, 1);
  bar->addWidget(previous);
  bar->addWidget(next);
  bar->addWidget(status_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(browser_, 1);
  resize(900, 700);
}

bool GuideWindow::Loaded() const { return !browser_->document()->isEmpty(); }

void GuideWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitPictures();
}

void GuideWindow::FitPictures() {
  QTextDocument* text = browser_->document();
  // The width left for a picture is the viewport less both document margins and 8 more pixels, but
  // at least 100. With a margin of 4 and a viewport of 816 that is 800: a 1200 by 600 picture is
  // set to 800 by 400, and one 500 wide keeps its own size.
  const qreal room = std::max<qreal>(100, browser_->viewport()->width() - 2 * text->documentMargin() - 8);
  const int scrolled = browser_->verticalScrollBar()->value();
  // Found first, changed after: a new format may merge or split the fragments.
  std::vector<std::pair<int, QTextImageFormat>> changes;
  for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat picture = fragment.charFormat().toImageFormat();
      const QImage image = text->resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
      // A picture that cannot be loaded is skipped, which also keeps a zero width out of the
      // division below.
      if (image.isNull()) continue;
      const qreal width = std::min<qreal>(image.width(), room);
      // An unset width reads as 0, so the first pass sets each loaded picture. Later passes leave
      // those alone whose width hardly changes.
      if (std::abs(picture.width() - width) < 0.5) continue;
      picture.setWidth(width);
      picture.setHeight(image.height() * width / image.width());
      changes.emplace_back(fragment.position(), picture);
    }
  // Only formats change and no characters come or go, so the positions collected above stay right
  // through the loop.
  for (const auto& [position, picture] : changes) {
    QTextCursor cursor(text);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);  // an image is one character
    cursor.setCharFormat(picture);
  }
  browser_->verticalScrollBar()->setValue(scrolled);
}

// Searches on from the browser's cursor, so repeated calls step through the matches, and tries
// once more from the other end when none is left. Empty text clears the status and returns false.
bool GuideWindow::Find(const QString& text, bool backward) {
  if (text.isEmpty()) {
    status_->clear();
    return false;
  }
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  bool found = browser_->find(text, flags);
  if (!found) {  // wrap around once
    browser_->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    found = browser_->find(text, flags);
  }
  status_->setText(found ? QString() : "Not found");
  return found;
}

void GuideWindow::ScrollTo(const QTextCursor& cursor) {
  browser_->setTextCursor(cursor);
  // setTextCursor only makes the place visible, perhaps at the lower edge. The scroll bar then
  // brings its block to the top of the view.
  const QRectF place = browser_->document()->documentLayout()->blockBoundingRect(cursor.block());
  browser_->verticalScrollBar()->setValue(static_cast<int>(place.top()));
}

// Takes a heading or its anchor. An empty one goes to the top of the guide and returns true; one
// that matches no heading also goes to the top but returns false.
bool GuideWindow::ShowSection(const QString& heading) {
  const QString wanted = Slug(heading);
  if (!wanted.isEmpty())
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next())
      if (block.blockFormat().headingLevel() > 0 && Slug(block.text()) == wanted) {
        ScrollTo(QTextCursor(block));
        return true;
      }
  ScrollTo(QTextCursor(browser_->document()));
  return wanted.isEmpty();
}

bool GuideWindow::ShowSetting(const QString& key) {
  // The first cell of a settings table that holds the key, not a mention in the text.
  QTextCursor at(browser_->document());
  // Each search goes on from the previous match, so the loop passes over mentions in the text and
  // in later columns until one lies in column 0 of a table. Without such a match the view does not
  // move.
  const auto flags = QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords;
  for (at = browser_->document()->find(key, at, flags); !at.isNull(); at = browser_->document()->find(key, at, flags)) {
    QTextTable* table = at.currentTable();
    if (table && table->cellAt(at).column() == 0) {
      ScrollTo(at);
      return true;
    }
  }
  return false;
}

void GuideWindow::FollowLink(const QUrl& url) {
  if (url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto") {
    QDesktopServices::openUrl(url);
    return;
  }
  // Only the fragment is used, so such a link leads to a section of this document, and a link
  // without a fragment does nothing.
  if (url.hasFragment()) ShowSection(url.fragment());
}

// ---- where each window's help leads -------------------------------------------

QString GuideLinkForSetting(const std::string& key) { return QString("guide:setting/") + QString::fromStdString(key); }

void ShowGuideLink(GuideWindow& guide, const QString& link) {
  const QString prefix = "guide:setting/";
  // When no row holds the setting, control falls through to the next test. A setting link does not
  // begin with guide:section/, so the guide stays where it is.
  if (link.startsWith(prefix) && guide.ShowSetting(link.mid(prefix.size()))) return;
  if (link.startsWith("guide:section/")) guide.ShowSection(link.mid(QString("guide:section/").size()));
}

}  // namespace tav
