import { describe, expect, test, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { WatermarkCard } from '../../../ui/src/create/WatermarkCard';
import type { WatermarkSettings } from '../../../ui/src/create/watermarkPreset';

const watermark: WatermarkSettings = {
  kind: 'text',
  text: '© Your Name',
  logoPath: null,
  position: 'bottomRight',
  opacity: 70,
  scale: 20,
  margin: 3,
  maxDimension: 1600,
};

describe('WatermarkCard', () => {
  test('the text field, limited to 200 units, with its placeholder', () => {
    render(<WatermarkCard watermark={watermark} onChange={() => {}} onPickLogo={() => {}} />);
    const field = screen.getByPlaceholderText<HTMLInputElement>('© Your Name');
    expect(field.value).toBe('© Your Name');
    expect(field.maxLength).toBe(200);
    expect(screen.queryByText('Choose a logo (PNG)')).toBeNull();
  });

  test.each([
    { logoPath: null, shown: 'No logo chosen' },
    { logoPath: '/home/ana/logo.png', shown: '/home/ana/logo.png' },
  ])('the logo kind shows the pick button and $shown', async ({ logoPath, shown }) => {
    const onPickLogo = vi.fn();
    render(
      <WatermarkCard
        watermark={{ ...watermark, kind: 'logo', logoPath }}
        onChange={() => {}}
        onPickLogo={onPickLogo}
      />,
    );
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.queryByPlaceholderText('© Your Name')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Choose a logo (PNG)' }));
    expect(onPickLogo).toHaveBeenCalledOnce();
  });

  test('the position select lists the seven positions in order', () => {
    render(<WatermarkCard watermark={watermark} onChange={() => {}} onPickLogo={() => {}} />);
    const options = [...screen.getByRole<HTMLSelectElement>('combobox').options];
    expect(options.map((o) => [o.value, o.textContent])).toEqual([
      ['topLeft', 'Top left'],
      ['topRight', 'Top right'],
      ['bottomLeft', 'Bottom left'],
      ['bottomRight', 'Bottom right'],
      ['center', 'Center'],
      ['auto', 'Smart'],
      ['random', 'Random'],
    ]);
  });

  test.each([
    {
      position: 'auto',
      hint: "Automatically avoids covering faces, based on where they're detected in each photo.",
    },
    {
      position: 'random',
      hint: 'Places the watermark at a random spot on each photo, without trying to avoid faces.',
    },
    { position: 'topLeft', hint: null },
    { position: 'center', hint: null },
  ] as const)('position $position: hint $hint', ({ position, hint }) => {
    const { container } = render(
      <WatermarkCard
        watermark={{ ...watermark, position }}
        onChange={() => {}}
        onPickLogo={() => {}}
      />,
    );
    expect([...container.querySelectorAll('.hint')].map((h) => h.textContent)).toEqual(
      hint ? [hint] : [],
    );
  });

  test.each([
    { position: 'center', label: 'Margin: 3% (not applicable when centered)', disabled: true },
    { position: 'bottomLeft', label: 'Margin: 3%', disabled: false },
  ] as const)('margin slider for $position', ({ position, label, disabled }) => {
    render(
      <WatermarkCard
        watermark={{ ...watermark, position }}
        onChange={() => {}}
        onPickLogo={() => {}}
      />,
    );
    const slider = screen.getByLabelText<HTMLInputElement>(label);
    expect(slider.disabled).toBe(disabled);
    expect(slider.closest('label')?.classList.contains('disabled')).toBe(disabled);
  });

  test('each slider has its range and reports whole numbers', () => {
    const onChange = vi.fn();
    render(<WatermarkCard watermark={watermark} onChange={onChange} onPickLogo={() => {}} />);
    const ranges = [
      ['Opacity: 70%', '0', '100', 'opacity'],
      ['Size: 20%', '20', '75', 'scale'],
      ['Margin: 3%', '0', '10', 'margin'],
    ] as const;
    for (const [label, min, max, field] of ranges) {
      const slider = screen.getByLabelText<HTMLInputElement>(label);
      expect([slider.min, slider.max, slider.step]).toEqual([min, max, '1']);
      fireEvent.change(slider, { target: { value: max } });
      expect(onChange).toHaveBeenLastCalledWith({ [field]: Number(max) });
    }
  });
});
