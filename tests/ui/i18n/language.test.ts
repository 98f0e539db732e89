import { afterEach, describe, expect, test, vi } from 'vitest';
import { startI18n, uiBaseLanguage, uiLanguage } from '../../../ui/src/i18n';

const storageKey = 'varaza:lang';

function startWith(stored: string | null, preferred: readonly string[]): void {
  localStorage.clear();
  if (stored !== null) localStorage.setItem(storageKey, stored);
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue([...preferred]);
  startI18n();
}

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('the UI language chosen at start', () => {
  // stored: "varaza:lang" before the start; preferred: the desktop's languages, in order.
  test.each([
    { stored: null, preferred: ['fr-FR', 'en-US'], chosen: 'fr-FR', base: 'fr' },
    { stored: null, preferred: ['de-DE', 'pt-BR'], chosen: 'pt-BR', base: 'pt' },
    { stored: null, preferred: ['de-DE'], chosen: 'en', base: 'en' },
    { stored: null, preferred: [], chosen: 'en', base: 'en' },
    { stored: null, preferred: ['es'], chosen: 'es', base: 'es' },
    { stored: null, preferred: ['fr-ca'], chosen: 'fr-CA', base: 'fr' },
    { stored: null, preferred: ['es-419', 'es'], chosen: 'es-419', base: 'es' },
    { stored: null, preferred: ['en-GB', 'fr'], chosen: 'en-GB', base: 'en' },
    { stored: 'en', preferred: ['fr-FR'], chosen: 'en', base: 'en' },
    { stored: 'pt-br', preferred: ['fr-FR'], chosen: 'pt-BR', base: 'pt' },
    { stored: '', preferred: ['es-ES'], chosen: 'es-ES', base: 'es' },
    { stored: 'de', preferred: ['fr-BE'], chosen: 'fr-BE', base: 'fr' },
    // Codes the library alone would take: its key-showing mode, a POSIX locale name, a language
    // part in capitals, and a tag that is not well formed.
    { stored: 'cimode', preferred: ['pt'], chosen: 'pt', base: 'pt' },
    { stored: null, preferred: ['fr_CA', 'es-MX'], chosen: 'es-MX', base: 'es' },
    { stored: null, preferred: ['FR-ca'], chosen: 'en', base: 'en' },
    { stored: null, preferred: ['fr-', 'pt-PT'], chosen: 'pt-PT', base: 'pt' },
    { stored: '<b>fr</b>', preferred: ['es'], chosen: 'es', base: 'es' },
  ])('stored $stored, desktop $preferred: $chosen', ({ stored, preferred, chosen, base }) => {
    startWith(stored, preferred);
    expect(uiLanguage()).toBe(chosen);
    expect(uiBaseLanguage()).toBe(base);
    expect(localStorage.getItem(storageKey)).toBe(chosen);
  });

  test('the first start decides later starts, whatever the desktop says then', () => {
    startWith(null, ['fr-FR', 'en-US']);
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['es-ES']);
    startI18n();
    expect(uiLanguage()).toBe('fr-FR');
  });
});
