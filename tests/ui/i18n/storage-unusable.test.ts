import { expect, test, vi } from 'vitest';
import { startI18n, uiLanguage } from '../../../ui/src/i18n';

const storageKey = 'varaza:lang';

// Whether local storage works is found out once per page, at the first start: this case needs a
// page of its own.
test('local storage that cannot be used is neither read nor written; the desktop decides', () => {
  localStorage.setItem(storageKey, 'en');
  const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  });
  const getItem = vi.spyOn(Storage.prototype, 'getItem');
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['es-AR']);

  startI18n();

  expect(uiLanguage()).toBe('es-AR');
  expect(getItem).not.toHaveBeenCalled();
  expect(setItem.mock.calls.filter(([key]) => key === storageKey)).toEqual([]);
});
