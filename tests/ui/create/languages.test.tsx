import { fireEvent, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeEach, describe, expect, test } from 'vitest';
import { stylePreviewUrl } from '../../../ui/src/config';
import { fr } from '../../../ui/src/i18n/fr';
import { startI18n } from '../../../ui/src/i18n';
import { installShellStub, type ShellStub } from '../support/shellStub';
import { chooseInDialog, photos, renderCreateTab } from './createHarness';

let shell: ShellStub;
function startIn(language: string) {
  localStorage.clear();
  localStorage.setItem('varaza:lang', language);
  startI18n();
}
beforeEach(() => {
  shell = installShellStub();
});
afterEach(() => shell.uninstall());
afterAll(() => startIn('en'));

const filled = (text: string, value: number) => text.replace('{{value}}', String(value));

describe('slider labels', () => {
  test.each([
    {
      language: 'en',
      labels: [
        'Opacity: 70%',
        'Size: 20%',
        'Margin: 3% (not applicable when centered)',
        'Max resolution: 1600px (long side)',
      ],
    },
    {
      language: 'fr',
      labels: [
        filled(fr.watermark.opacity, 70),
        filled(fr.watermark.size, 20),
        filled(fr.watermark.margin, 3) + fr.watermark.marginNotApplicable,
        filled(fr.size.maxDimension, 1600),
      ],
    },
  ])('in $language, with the watermark centred', async ({ language, labels }) => {
    startIn(language);
    localStorage.setItem('varaza:publish-settings', JSON.stringify({ position: 'center' }));
    const { container } = await renderCreateTab();
    const sliders = [...container.querySelectorAll('input[type=range]')];
    expect(sliders.map((slider) => slider.closest('label')?.textContent)).toEqual(labels);
    fireEvent.change(sliders[3]!, { target: { value: '1000' } });
    expect(sliders[3]!.closest('label')?.textContent).toBe(labels[3]!.replace('1600', '1000'));
  });
});

describe('the count line', () => {
  test.each([
    { language: 'en', count: 0, line: '0 images detected' },
    { language: 'en', count: 1, line: '1 image detected' },
    { language: 'fr', count: 0, line: fr.folders.imagesDetected_one.replace('{{count}}', '0') },
    { language: 'fr', count: 2, line: fr.folders.imagesDetected_other.replace('{{count}}', '2') },
  ])('$count photos in $language', async ({ language, count, line }) => {
    startIn(language);
    shell.on('list_images', () => photos(count));
    const { container } = await renderCreateTab();
    await chooseInDialog(
      shell,
      language === 'fr' ? fr.folders.pickSource : 'Choose source folder',
      '/photos',
    );
    expect(container.querySelector('p.hint:not(.format-formats-label)')?.textContent).toBe(line);
  });
});

describe('the style preview address', () => {
  test.each([
    { language: 'en', lang: 'en' },
    { language: 'fr-CA', lang: 'fr' },
    { language: 'es', lang: 'es' },
    { language: 'pt-BR', lang: 'pt' },
    { language: 'de', lang: 'en' },
  ])(
    'UI language $language asks for lang=$lang, following the select at once',
    async ({ language, lang }) => {
      startIn(language);
      const { container } = await renderCreateTab();
      const link = () => screen.getByRole('link');
      expect(link().getAttribute('href')).toBe(`${stylePreviewUrl}?style=aurore&lang=${lang}`);
      const styleSelect = container.querySelectorAll('select')[1]!;
      fireEvent.change(styleSelect, { target: { value: 'bleu-nuit' } });
      expect(link().getAttribute('href')).toBe(`${stylePreviewUrl}?style=bleu-nuit&lang=${lang}`);
    },
  );
});
