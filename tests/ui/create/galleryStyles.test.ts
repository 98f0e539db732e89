import { expect, test } from 'vitest';
import { stylePreviewAddress } from '../../../ui/src/create/galleryStyles';

test.each([
  { style: 'aurore', lang: 'en', address: 'https://site.test/preview?style=aurore&lang=en' },
  { style: 'bleu-nuit', lang: 'pt', address: 'https://site.test/preview?style=bleu-nuit&lang=pt' },
  {
    style: 'a b&c=d/é',
    lang: 'fr',
    address: 'https://site.test/preview?style=a%20b%26c%3Dd%2F%C3%A9&lang=fr',
  },
])('the preview of $style in $lang', ({ style, lang, address }) => {
  expect(stylePreviewAddress('https://site.test/preview', style, lang)).toBe(address);
});
