/*
 * Assembles the settings window from two pages built here and the pages the app hands in. The
 * constructor fills the tab widget in display order, and the page builders leave about_ and
 * picker_ behind for the accessors. The About page is written once from the values passed in. The
 * appearance picker stays live: a choice goes from its signal to activate() together with the
 * settings store, and explanatory texts recolour themselves when the palette changes.
 */
#include "OstrelShell/Chrome/ostrel_settings_view.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "OstrelShell/Appearance/theme_override.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Channel/bundle_info.h"
#include "OstrelShell/Search/editor_mode_toggle.h"

namespace ostrel::shell {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 300;

QLabel* valueLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  // Lets the user select a value, such as the version, and copy it.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A label that takes its colour from Fairglow again on each palette change, since a colour put in
// a palette is a fixed value and would otherwise stay that of the old appearance.
class MutedText final : public QLabel {
 public:
  MutedText(const QString& text, int pixelSize) : QLabel(text) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    setFont(font);
    applyColor();
  }

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange && !recoloring_) applyColor();
    QLabel::changeEvent(event);
  }

 private:
  void applyColor() {
    // setPalette() sends this same label a PaletteChange before it returns. The flag keeps
    // changeEvent() from calling back into this method meanwhile.
    recoloring_ = true;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgMuted));
    setPalette(colors);
    recoloring_ = false;
  }

  bool recoloring_ = false;
};

QFormLayout* groupedForm(QWidget* page) {
  auto* form = new QFormLayout(page);
  form->setContentsMargins(20, 20, 20, 20);
  form->setLabelAlignment(Qt::AlignLeft);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

}  // namespace

QLabel* mutedText(const QString& text, int pixelSize) { return new MutedText(text, pixelSize); }

// Only a scheme at the very start is removed; path and query stay, percent-encoded. Other schemes
// are shown in full, and an empty address gives the fallback word.
QString sourceLabel(const QUrl& url) {
  static const QRegularExpression scheme(QStringLiteral("^https?://"));
  QString text = url.toString(QUrl::FullyEncoded);
  text.remove(scheme);
  return text.isEmpty() ? QStringLiteral("Source") : text;
}

QString OstrelSettingsView::licenseText() { return QStringLiteral("All rights reserved."); }

// Qt::Window makes this a window of its own even when it has a parent.
OstrelSettingsView::OstrelSettingsView(const QString& appName, const std::optional<QString>& about,
                                       const std::optional<QUrl>& sourceURL, const QList<AboutRow>& aboutRows,
                                       const QList<AppTab>& appTabs, QSettings& defaults, const AboutBuild& build,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), tabs_(new QTabWidget(this)) {
  setWindowTitle(tr("Settings"));
  setObjectName(QStringLiteral("ostrelSettings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(tabs_);
  tabs_->setDocumentMode(true);
  tabs_->addTab(makeAboutPage(appName, about, sourceURL, aboutRows, build), tr("General"));
  // addTab() makes the tab widget the parent of each page, so the pages are deleted with the
  // window.
  for (const AppTab& tab : appTabs) tabs_->addTab(tab.page, tab.title);
  tabs_->addTab(makeAppearancePage(defaults), tr("Appearance"));
  setFixedSize(kWidth, kHeight);
}

QWidget* OstrelSettingsView::makeAboutPage(const QString& appName, const std::optional<QString>& about,
                                           const std::optional<QUrl>& sourceURL, const QList<AboutRow>& aboutRows,
                                           const AboutBuild& build) {
  auto* page = new QWidget;
  about_ = groupedForm(page);
  about_->addRow(tr("Application"), valueLabel(appName));
  if (about) {
    // Added without a label, the description spans both columns of the form.
    about_->addRow(mutedText(*about, 12));
  }
  about_->addRow(tr("Version"), valueLabel(BuildInfo::versionString(build.info)));
  if (build.channel == Channel::next) {
    // Even on the next channel the row appears only if the build information yields a date.
    if (const std::optional<QString> built = BuildInfo::displayBuildDate(build.info)) {
      about_->addRow(tr("Built"), valueLabel(*built));
    }
  }
  about_->addRow(tr("Channel"), valueLabel(title(build.channel)));
  about_->addRow(tr("License"), valueLabel(licenseText()));
  if (sourceURL) {
    // The label reads this as rich text, so both parts are escaped: a quote or "&" in the address
    // cannot end the attribute early. An encoded address may hold sequences such as "%1F"; the
    // two-argument arg() fills both markers in one pass and does not take those for markers.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(sourceURL->toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                     sourceLabel(*sourceURL).toHtmlEscaped()));
    link->setObjectName(QStringLiteral("sourceLink"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The URL is copied into the lambda, because the reference parameter is gone by the time the
    // link is clicked.
    connect(link, &QLabel::linkActivated, link, [url = *sourceURL] { QDesktopServices::openUrl(url); });
    about_->addRow(tr("Source"), link);
  }
  for (const AboutRow& row : aboutRows) about_->addRow(row.title, valueLabel(row.value));
  return page;
}

QWidget* OstrelSettingsView::makeAppearancePage(QSettings& defaults) {
  auto* page = new QWidget;
  QFormLayout* form = groupedForm(page);
  QList<EditorModeToggle::Segment> segments;
  // The enum value itself is the segment's id, so the handler below can cast the id straight back
  // to a ThemeOverride.
  for (ThemeOverride theme : allThemeOverrides) segments.append({static_cast<int>(theme), label(theme), {}});
  // Starts at the stored override, so opening the window changes nothing.
  picker_ = new EditorModeToggle(segments, static_cast<int>(restoreThemeOverride(defaults)));
  picker_->setAccessibleName(tr("Appearance"));
  // The lambda keeps a reference to `defaults`, not a copy, and uses it on each later choice.
  connect(picker_, &EditorModeToggle::selected, this, [this, &defaults](int id) {
    if (id == picker_->selection()) return;  // only a change is applied
    // The selection moves before the theme is activated, so a repeated signal with the same id
    // stops at the test above.
    picker_->setSelection(id);
    activate(static_cast<ThemeOverride>(id), defaults, qobject_cast<QApplication*>(QCoreApplication::instance()));
  });
  form->addRow(tr("Appearance"), picker_);
  return page;
}

}  // namespace ostrel::shell

#include "moc_ostrel_settings_view.cpp"
