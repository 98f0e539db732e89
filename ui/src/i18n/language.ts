import { catalogueLanguages, type CatalogueLanguage } from './catalogue';

function isCatalogueLanguage(code: string): code is CatalogueLanguage {
  return (catalogueLanguages as readonly string[]).includes(code);
}

/**
 * The form in which a candidate becomes the UI language, or undefined when it cannot: the part
 * before its first "-" must be exactly one of the catalogue's languages; a region (or any further
 * part) is kept, in canonical case, so fr-ca becomes fr-CA. A code that is not a well-formed
 * language tag ("fr-", "fr--CA") is passed over, as no case of it is canonical.
 */
export function acceptedLanguage(candidate: string): string | undefined {
  const [language = ''] = candidate.split('-', 1);
  if (!isCatalogueLanguage(language)) return undefined;
  if (candidate === language) return candidate;
  try {
    return Intl.getCanonicalLocales(candidate)[0];
  } catch {
    return undefined;
  }
}

/** "fr", "es" or "pt" when the UI language begins with one of them, else "en". */
export function baseLanguage(language: string): CatalogueLanguage {
  const start = language.slice(0, 2);
  return start === 'fr' || start === 'es' || start === 'pt' ? start : 'en';
}
