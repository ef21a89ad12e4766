// The shell's settings window: one non-modal window of tabs, 460 × 300, whose first tab, "General",
// is an About page (name, description, version, build time on the next channel, channel, licence,
// source link, then the app's own rows), whose last, "Appearance", picks the appearance override,
// and between which the app places its own tabs.
#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include "OstrelShell/Channel/channel.h"

class QFormLayout;
class QLabel;
class QTabWidget;

namespace ostrel::shell {

class EditorModeToggle;

// A source address as shown: its text without a leading "http://" or "https://"; "Source" when
// nothing is left.
QString sourceLabel(const QUrl& url);

// Plain wrapping text of `pixelSize` in fg-muted, following the appearance: a settings page's
// explanations.
QLabel* mutedText(const QString& text, int pixelSize);

// A titled row the app adds to the About page.
struct AboutRow {
  QString title;
  QString value;
};

// A tab the app places between "General" and "Appearance".
struct AppTab {
  QWidget* page = nullptr;  // taken over by the window
  QString title;
};

// What the About page says of the build: its information keys and its channel.
struct AboutBuild {
  QVariantMap info = platform::buildInfo();
  Channel channel = currentChannel();
};

class OstrelSettingsView : public QWidget {
  Q_OBJECT

 public:
  // The "License" row's one line.
  static QString licenseText();

  // `defaults` holds the appearance override and must outlive the window.
  OstrelSettingsView(const QString& appName, const std::optional<QString>& about,
                     const std::optional<QUrl>& sourceURL, const QList<AboutRow>& aboutRows,
                     const QList<AppTab>& appTabs, QSettings& defaults, const AboutBuild& build = {},
                     QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  QFormLayout* aboutForm() const { return about_; }
  // The Appearance tab's picker: one segment per override, ids in ThemeOverride order.
  EditorModeToggle* appearancePicker() const { return picker_; }

 private:
  QWidget* makeAboutPage(const QString& appName, const std::optional<QString>& about,
                         const std::optional<QUrl>& sourceURL, const QList<AboutRow>& aboutRows,
                         const AboutBuild& build);
  QWidget* makeAppearancePage(QSettings& defaults);

  QTabWidget* tabs_;
  QFormLayout* about_ = nullptr;
  EditorModeToggle* picker_ = nullptr;
};

}  // namespace ostrel::shell
