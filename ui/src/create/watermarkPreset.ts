import type { PublishArguments } from '../shell/contract';
import type { PublishSettings } from '../storage/publishSettings';

/** The watermark and output settings as the cards edit them: percentages as whole numbers. */
export type WatermarkSettings = Omit<PublishSettings, 'enabledFormats'>;

export type WatermarkPreset = PublishArguments['preset'];
export type WatermarkContent = WatermarkPreset['content'];

/**
 * The preset of a publish, or null while the watermark is not valid: a blank text, or a logo
 * watermark without a file. Any kind other than "text" counts as a logo. The text is sent
 * untrimmed; the margin is sent for "center" too, where the native side ignores it.
 */
export function buildWatermarkPreset(settings: WatermarkSettings): WatermarkPreset | null {
  let content: WatermarkContent;
  if (settings.kind === 'text') {
    if (settings.text.trim() === '') return null;
    content = { kind: 'text', text: settings.text };
  } else {
    if (!settings.logoPath) return null;
    content = { kind: 'logo', path: settings.logoPath };
  }
  return {
    content,
    position: settings.position,
    opacity: settings.opacity / 100,
    scale: settings.scale / 100,
    margin: settings.margin / 100,
    maxDimension: settings.maxDimension,
  };
}
