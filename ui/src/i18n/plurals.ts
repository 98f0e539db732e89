import type { I18nFormatModule } from 'i18next';

/**
 * The plural form of `count` in `language`. The catalogue holds only "one" and "other", so every
 * category but "one" is "other": French, Spanish and Portuguese call a million "many", which
 * would otherwise find no text and fall through to English.
 */
export function pluralForm(language: string, count: number): 'one' | 'other' {
  return new Intl.PluralRules(language).select(count) === 'one' ? 'one' : 'other';
}

type LookupOptions = { readonly count?: unknown };

/**
 * Puts the plural key ahead of the plain key for each language searched, in place of the
 * library's own plural lookup (which also tries "_zero" and the categories the catalogue lacks).
 * Placeholders are still filled by the library's interpolation, as this module has no `parse`.
 */
export const catalogueForms: I18nFormatModule & {
  readonly handleAsObject: boolean;
  addLookupKeys(
    keys: string[],
    key: string,
    code: string,
    ns: string,
    options: LookupOptions,
  ): void;
} = {
  type: 'i18nFormat',
  handleAsObject: true,
  addLookupKeys(keys, key, code, _ns, options) {
    if (typeof options.count === 'number') keys.push(`${key}_${pluralForm(code, options.count)}`);
  },
};
