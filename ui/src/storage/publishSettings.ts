import { translate } from '../i18n';
import { contract } from '../shell/contract';
import { cutToCodeUnits } from './codeUnits';
import { readItem, storageKeys, writeItem } from './localStore';

/** The seven positions in the order the Position list offers them, as the contract names them. */
export const watermarkPositions =
  contract.commands.publish_gallery.args.preset.record.position.enum;

export type WatermarkPosition = (typeof watermarkPositions)[number];

export const photoFormatLabels = ['JPEG', 'PNG', 'WEBP', 'TIFF'] as const;

/** The longest watermark text, in UTF-16 code units as the text fields count. */
export const watermarkTextLimit = 200;

/** A watermark text brought within `watermarkTextLimit`, never inside a surrogate pair. */
export const cutWatermarkText = (text: string) => cutToCodeUnits(text, watermarkTextLimit);

/** A number setting's range, and the step of the slider that sets it. */
export interface SettingRange {
  readonly min: number;
  readonly max: number;
  readonly step: number;
}

/** The watermark's three percentages, each with its range and its slider's step. */
export const watermarkRanges = {
  opacity: { min: 0, max: 100, step: 1 },
  scale: { min: 20, max: 75, step: 1 },
  margin: { min: 0, max: 10, step: 1 },
} as const satisfies Record<string, SettingRange>;

/** The long side of a published photo: its range in pixels and the slider's step. */
export const maxDimensionRange = { min: 600, max: 1600, step: 8 } as const satisfies SettingRange;

/** The watermark and output settings of the Create tab, as stored. */
export interface PublishSettings {
  /** "text" or "logo"; anything else is treated as a logo. */
  kind: string;
  text: string;
  logoPath: string | null;
  position: WatermarkPosition;
  /** Percent, within `watermarkRanges.opacity`. */
  opacity: number;
  /** Percent, within `watermarkRanges.scale`. */
  scale: number;
  /** Percent, within `watermarkRanges.margin`. */
  margin: number;
  /** Pixels of the long side, within `maxDimensionRange`. */
  maxDimension: number;
  /** Labels of the ticked formats, in the order they were ticked. */
  enabledFormats: string[];
}

export function defaultPublishSettings(text: string): PublishSettings {
  return {
    kind: 'text',
    text,
    logoPath: null,
    position: 'bottomRight',
    opacity: 70,
    scale: 20,
    margin: 3,
    maxDimension: maxDimensionRange.max,
    enabledFormats: [...photoFormatLabels],
  };
}

type NumberField = 'opacity' | 'scale' | 'margin' | 'maxDimension';

const ranges: Record<NumberField, SettingRange> = {
  ...watermarkRanges,
  maxDimension: maxDimensionRange,
};

function clamped(value: unknown, { min, max }: SettingRange, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, value));
}

const isPosition = (value: unknown): value is WatermarkPosition =>
  typeof value === 'string' && (watermarkPositions as readonly string[]).includes(value);

// Fields the page never writes in these shapes take their default rather than break a view.
const isTextList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((entry) => typeof entry === 'string');

/** Reads the stored settings over the defaults and brings each field into its range. */
export function parsePublishSettings(stored: string | null, defaultText: string): PublishSettings {
  const defaults = defaultPublishSettings(defaultText);
  if (!stored) return defaults;
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return defaults;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return defaults;
  const fields = parsed as Record<string, unknown>;
  const has = (name: keyof PublishSettings) => Object.prototype.hasOwnProperty.call(fields, name);

  let text = defaults.text;
  if (has('text')) {
    if (typeof fields.text !== 'string') return defaults;
    text = fields.text;
  }
  const number = (name: NumberField) =>
    has(name) ? clamped(fields[name], ranges[name], defaults[name]) : defaults[name];

  return {
    kind: has('kind') && typeof fields.kind === 'string' ? fields.kind : defaults.kind,
    text,
    logoPath:
      has('logoPath') && (typeof fields.logoPath === 'string' || fields.logoPath === null)
        ? fields.logoPath
        : defaults.logoPath,
    position: has('position') && isPosition(fields.position) ? fields.position : defaults.position,
    opacity: number('opacity'),
    scale: number('scale'),
    margin: number('margin'),
    maxDimension: number('maxDimension'),
    enabledFormats:
      has('enabledFormats') && isTextList(fields.enabledFormats)
        ? fields.enabledFormats
        : defaults.enabledFormats,
  };
}

/** The stored watermark and output settings; the default text is in the UI language. */
export function loadPublishSettings(): PublishSettings {
  return parsePublishSettings(
    readItem(storageKeys.publishSettings),
    translate('watermark.textPlaceholder'),
  );
}

/** The nine values as one JSON object, in their fixed order. */
export function serializePublishSettings(settings: PublishSettings): string {
  const { kind, text, logoPath, position, opacity, scale, margin, maxDimension, enabledFormats } =
    settings;
  return JSON.stringify({
    kind,
    text,
    logoPath,
    position,
    opacity,
    scale,
    margin,
    maxDimension,
    enabledFormats,
  });
}

export function savePublishSettings(settings: PublishSettings): void {
  writeItem(storageKeys.publishSettings, serializePublishSettings(settings));
}
