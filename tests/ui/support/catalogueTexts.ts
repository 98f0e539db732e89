import { startI18n } from '../../../ui/src/i18n';
import type { Catalogue } from '../../../ui/src/i18n/catalogue';
import { en } from '../../../ui/src/i18n/en';
import { es } from '../../../ui/src/i18n/es';
import { fr } from '../../../ui/src/i18n/fr';
import { pt } from '../../../ui/src/i18n/pt';

export const catalogues: Record<string, Catalogue> = { fr, en, es, pt };
export const translated = { fr, es, pt } as const;

/** Every text of a catalogue under its full key, plural forms under their own keys. */
export function texts(catalogue: Catalogue): Map<string, string> {
  const all = new Map<string, string>();
  for (const [group, keys] of Object.entries(catalogue)) {
    for (const [key, text] of Object.entries(keys as Record<string, string>))
      all.set(`${group}.${key}`, text);
  }
  return all;
}

/** The names of the placeholders of a text, sorted. */
export function placeholders(text: string): string[] {
  return [...text.matchAll(/\{\{([^{}]*)\}\}/g)].map(([, name]) => name!).sort();
}

/** Starts the catalogue in `language` as a page would that remembered it. */
export function startIn(language: string): void {
  localStorage.setItem('varaza:lang', language);
  startI18n();
}
