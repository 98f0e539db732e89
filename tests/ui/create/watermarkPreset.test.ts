import { describe, expect, test } from 'vitest';
import {
  buildWatermarkPreset,
  type WatermarkSettings,
} from '../../../ui/src/create/watermarkPreset';

const defaults: WatermarkSettings = {
  kind: 'text',
  text: '© Your Name',
  logoPath: null,
  position: 'bottomRight',
  opacity: 70,
  scale: 20,
  margin: 3,
  maxDimension: 1600,
};

describe('buildWatermarkPreset', () => {
  test('the default settings give the preset exactly, in field order', () => {
    const preset = buildWatermarkPreset(defaults);
    expect(preset).toEqual({
      content: { kind: 'text', text: '© Your Name' },
      position: 'bottomRight',
      opacity: 0.7,
      scale: 0.2,
      margin: 0.03,
      maxDimension: 1600,
    });
    expect(JSON.stringify(preset)).toBe(
      '{"content":{"kind":"text","text":"© Your Name"},"position":"bottomRight","opacity":0.7,"scale":0.2,"margin":0.03,"maxDimension":1600}',
    );
  });

  test.each([
    { case: 'an empty text', settings: { text: '' } },
    { case: 'a text of blanks and line breaks', settings: { text: ' \n\t \r\n' } },
    { case: 'a logo without a file', settings: { kind: 'logo', logoPath: null } },
    { case: 'a logo with an empty path', settings: { kind: 'logo', logoPath: '' } },
    { case: 'an unknown kind without a file', settings: { kind: 'stamp', logoPath: null } },
  ])('$case is not a valid watermark', ({ settings }) => {
    expect(buildWatermarkPreset({ ...defaults, ...settings })).toBeNull();
  });

  test.each([
    {
      case: 'a text with blanks around it is sent with them',
      settings: { text: '  Studio  ' },
      content: { kind: 'text', text: '  Studio  ' },
    },
    {
      case: 'a logo takes the chosen file; the text stays aside',
      settings: { kind: 'logo', logoPath: '/home/ana/logo.png', text: '' },
      content: { kind: 'logo', path: '/home/ana/logo.png' },
    },
    {
      case: 'a kind other than text counts as a logo',
      settings: { kind: 'stamp', logoPath: '/l.png' },
      content: { kind: 'logo', path: '/l.png' },
    },
  ])('$case', ({ settings, content }) => {
    expect(buildWatermarkPreset({ ...defaults, ...settings })?.content).toEqual(content);
  });

  test('the margin is sent for a centred watermark too', () => {
    const preset = buildWatermarkPreset({ ...defaults, position: 'center', margin: 3 });
    expect(preset).toMatchObject({ position: 'center', margin: 0.03 });
  });

  test('the bounds of the sliders divide to the native fractions', () => {
    const low = buildWatermarkPreset({
      ...defaults,
      opacity: 0,
      scale: 20,
      margin: 0,
      maxDimension: 600,
    });
    const high = buildWatermarkPreset({
      ...defaults,
      opacity: 100,
      scale: 75,
      margin: 10,
      maxDimension: 1600,
    });
    expect(low).toMatchObject({ opacity: 0, scale: 0.2, margin: 0, maxDimension: 600 });
    expect(high).toMatchObject({ opacity: 1, scale: 0.75, margin: 0.1, maxDimension: 1600 });
  });
});
