import { beforeEach, describe, expect, test } from 'vitest';
import { storageKeys } from '../../../ui/src/storage/localStore';
import { PublishSettingsStore } from '../../../ui/src/storage/storedValueStores';

describe('the watermark text the publish settings hold', () => {
  beforeEach(() => localStorage.clear());

  const emoji = '😀'; // two UTF-16 units
  const storedText = () =>
    (JSON.parse(localStorage.getItem(storageKeys.publishSettings)!) as { text: string }).text;

  test.each([
    ['250 characters keep their first 200', 'a'.repeat(250), 'a'.repeat(200)],
    [
      'a cut inside a surrogate pair drops the lone half',
      'a'.repeat(199) + emoji + 'b',
      'a'.repeat(199),
    ],
    ['an emoji across the limit is left out whole', 'a'.repeat(199) + '📷', 'a'.repeat(199)],
    [
      'a pair that ends at the limit is kept',
      'a'.repeat(198) + emoji + 'b',
      'a'.repeat(198) + emoji,
    ],
    ['a text within the limit stays as it is', 'a'.repeat(200), 'a'.repeat(200)],
  ])('%s, as stored and as entered', (_, text, held) => {
    localStorage.setItem(storageKeys.publishSettings, JSON.stringify({ text }));
    const store = new PublishSettingsStore();
    expect(store.snapshot().text).toBe(held);
    store.update({ text: '' });
    store.update({ text, opacity: 40 });
    expect(store.snapshot()).toMatchObject({ text: held, opacity: 40 });
    expect(storedText()).toBe(held);
  });
});
