#include "workspace/windows/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace tarnel {

namespace {

QPointer<QTranslator> installed;

// The language library names its language in English, as Qt names its languages.
QLocale::Language LanguageNamed(const QString& name) {
  for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
    const auto language = static_cast<QLocale::Language>(l);
    if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0) return language;
  }
  return QLocale::AnyLanguage;
}

}  // namespace

bool InstallQtTranslations(const std::string& language_name) {
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  const QLocale::Language language = LanguageNamed(QString::fromLatin1(language_name.c_str()).trimmed());
  if (language == QLocale::AnyLanguage) return false;
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt" is the catalogue that brings the ones of every Qt module.
  if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

}  // namespace tarnel
