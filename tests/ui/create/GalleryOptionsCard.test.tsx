import { expect, test, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { GalleryOptionsCard } from '../../../ui/src/create/GalleryOptionsCard';
import { initialGalleryForm } from '../../../ui/src/create/galleryForm';

test('the eleven styles in order, and the preview link handed to the opener without navigating', () => {
  const onOpenUrl = vi.fn();
  render(
    <GalleryOptionsCard
      form={initialGalleryForm}
      stylePreviewAddress="https://site.test/p?style=aurore&lang=en"
      onChange={() => {}}
      onOpenUrl={onOpenUrl}
    />,
  );
  const select = screen.getByLabelText<HTMLSelectElement>('Style');
  expect([...select.options].map((o) => o.value)).toEqual([
    'aurore',
    'ivoire',
    'lin-naturel',
    'ardoise',
    'poudre',
    'contraste',
    'sauge',
    'corail',
    'bleu-nuit',
    'ocre',
    'graphite-acidule',
  ]);
  expect(select.value).toBe('aurore');
  const link = screen.getByRole('link', { name: 'Preview this style ↗' });
  expect(link.getAttribute('href')).toBe('https://site.test/p?style=aurore&lang=en');
  const click = new MouseEvent('click', { bubbles: true, cancelable: true });
  fireEvent(link, click);
  expect(click.defaultPrevented).toBe(true);
  expect(onOpenUrl).toHaveBeenCalledWith('https://site.test/p?style=aurore&lang=en');
});

test('the count keeps the text the input reports, the boxes their own flags', () => {
  const onChange = vi.fn();
  render(
    <GalleryOptionsCard
      form={initialGalleryForm}
      stylePreviewAddress="x"
      onChange={onChange}
      onOpenUrl={() => {}}
    />,
  );
  const count = screen.getByLabelText<HTMLInputElement>('Number of photos to select');
  expect([count.type, count.min, count.placeholder]).toEqual(['number', '1', 'Unspecified']);
  fireEvent.change(count, { target: { value: '12' } });
  expect(onChange).toHaveBeenLastCalledWith({ targetSelectionCount: '12' });
  fireEvent.click(screen.getByLabelText('Audio comments'));
  expect(onChange).toHaveBeenLastCalledWith({ allowAudioAnnotations: true });
});
