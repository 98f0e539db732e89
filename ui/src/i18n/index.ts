import i18next, { type i18n } from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import { catalogueLanguages, type TranslationKey, type TranslationValues } from './catalogue';
import { en } from './en';
import { es } from './es';
import { fr } from './fr';
import { isolate } from './isolate';
import { acceptedLanguage, baseLanguage } from './language';
import { catalogueForms } from './plurals';
import { pt } from './pt';

export type { Translate, TranslationKey, TranslationValues } from './catalogue';
export { isolate, isolatedParts } from './isolate';

/** The local-storage key that remembers the UI language between runs. */
export const languageStorageKey = 'varaza:lang';

let active: i18n | undefined;

// The web view's preferred languages are the desktop's list, which the native side puts in
// navigator.languages. The library's own "navigator" lookup would also add navigator.language,
// which the web view derives from the process locale rather than from that list.
const preferredLanguages = {
  name: 'preferredLanguages',
  lookup: () => [...navigator.languages],
};

/**
 * Chooses the UI language and sets up the catalogue; call it once, before the first draw. The
 * choice: the stored language, then the preferred languages, the first that qualifies (see
 * acceptedLanguage), else "en"; it is written back to local storage at every start. Local
 * storage that cannot be used is neither read nor written.
 */
export function startI18n(): void {
  active = createTranslator();
}

function createTranslator(): i18n {
  const detector = new LanguageDetector().addDetector(preferredLanguages);
  const instance = i18next.createInstance();
  // With initAsync off the instance is ready when init returns; its promise adds nothing, and
  // with the catalogue given inline it has nothing to fail on.
  void instance
    .use(detector)
    .use(catalogueForms)
    .init({
      resources: {
        fr: { translation: fr },
        en: { translation: en },
        es: { translation: es },
        pt: { translation: pt },
      },
      supportedLngs: [...catalogueLanguages],
      nonExplicitSupportedLngs: true,
      fallbackLng: 'en',
      nsSeparator: false,
      initAsync: false,
      interpolation: { escapeValue: false },
      detection: {
        order: ['localStorage', 'preferredLanguages'],
        lookupLocalStorage: languageStorageKey,
        caches: ['localStorage'],
        // Left alone, the library would also take "fr_CA", "FR-ca" and its key-showing mode
        // "cimode"; acceptedLanguage holds the stricter rule, and a refused candidate becomes
        // empty, which the library passes over.
        convertDetectedLanguage: (candidate) => acceptedLanguage(candidate) ?? '',
      },
    });
  return instance;
}

// Texts asked for before the start (none should be) still come from a chosen language.
function current(): i18n {
  active ??= createTranslator();
  return active;
}

/**
 * The text of `key` in the UI language, its placeholders filled from `values`: numbers as plain
 * digits, nothing escaped, a placeholder without a value left as it is, inserted values never
 * searched again. A numeric `count` chooses the plural form. A key without a text gives itself.
 *
 * Every text value is put in as a directional isolate: the texts put into the page's sentences
 * are names, paths, addresses and messages from outside (or a sentence that holds one), and none
 * of them may reorder the sentence around it. Numbers are the page's own digits and go in bare.
 */
export function translate(key: TranslationKey, values?: TranslationValues): string {
  if (values === undefined) return current().t(key);
  const replace = Object.fromEntries(
    Object.entries(values).map(([name, value]) => [
      name,
      typeof value === 'string' ? isolate(value) : value,
    ]),
  );
  const { count } = values;
  return current().t(key, typeof count === 'number' ? { replace, count } : { replace });
}

/** The UI language exactly as chosen at start: "fr", or with a region, such as fr-FR. */
export function uiLanguage(): string {
  return current().language;
}

/** "fr", "es" or "pt" when the UI language is one of them or a regional form of it, else "en". */
export function uiBaseLanguage(): 'fr' | 'en' | 'es' | 'pt' {
  return baseLanguage(uiLanguage());
}
