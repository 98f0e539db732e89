import { translate } from '../i18n';
import { maxDimensionRange } from '../storage/publishSettings';
import { maxDimensionLabel } from './sliderLabels';

export interface OutputSizeCardProps {
  maxDimension: number;
  onChange: (maxDimension: number) => void;
}

export function OutputSizeCard({ maxDimension, onChange }: OutputSizeCardProps) {
  return (
    <section className="card">
      <h2>{translate('size.sectionTitle')}</h2>
      <div className="grid">
        <label>
          {maxDimensionLabel(translate, maxDimension)}
          <input
            type="range"
            min={maxDimensionRange.min}
            max={maxDimensionRange.max}
            step={maxDimensionRange.step}
            value={maxDimension}
            onChange={(event) => onChange(Number(event.target.value))}
          />
        </label>
      </div>
    </section>
  );
}
